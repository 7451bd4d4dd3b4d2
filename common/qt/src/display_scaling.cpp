#include "zunta/qt/display_scaling.h"

#include <QByteArray>
#include <QtGlobal>

namespace zunta::qt {

void TurnOffDisplayScaling() {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

}  // namespace zunta::qt

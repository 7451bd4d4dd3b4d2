// Widget tests: finding a form's controls by the names the system gives them, and keeping
// what the student saw as a picture under the build folder (ZUNTA_ARTIFACT_DIR).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <filesystem>

#include <gtest/gtest.h>

namespace zunta::testsupport {

// The child of `root` with this objectName; a test failure when there is none.
template <class T>
T* Find(const QWidget& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
}

inline void SaveArtifact(const QImage& image, const char* name) {
    const std::filesystem::path dir(ZUNTA_ARTIFACT_DIR);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(image.save(QString::fromStdString((dir / name).string()))) << name;
}

// A screenshot of what the student sees.
inline void SaveScreenshot(QWidget& widget, const char* name) {
    SaveArtifact(widget.grab().toImage(), name);
}

}  // namespace zunta::testsupport

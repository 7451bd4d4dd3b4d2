/*
 * A fixed 1200 by 800 test form with a background picture, a question page, rows of written
 * answers with clickable number labels, matching round check boxes, a next button and a running
 * study clock. ShowQuestion decides per question which rows and boxes show. CurrentAnswer reads
 * them back as ANSI bytes. The study clock keeps counting on from an earlier total. The form
 * filters its own background's mouse events to drag the window or to close it from a close zone,
 * and ClickLabel turns a left press and release inside its rectangle into a clicked signal.
 */
#include "testclient/app/gr_test_form.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QMouseEvent>

#include "testclient/app/ansi.h"
#include "testclient/app/question_browser.h"
#include "testclient/app/round_check_box.h"
#include "testclient/app/ui_fonts.h"
#include "testclient/core/flow.h"
#include "testclient/core/frame.h"
#include "zunta/qt/display_scaling.h"

namespace zunta::testclient {

// Only a left press arms the click. Accepting the press keeps the following mouse events for this
// label.
void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release, with the release inside the label; dragging
    // out and back in still counts.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // The press is cleared before emitting, so a handler that hides the label or opens a dialog
    // leaves no stale press behind.
    pressed_ = false;
    event->accept();
    if (click) {
        emit clicked();
    }
}

namespace {

// Builds a child label with fixed geometry, font, alignment and text colour. The colour is set
// through the WindowText palette role, in which QLabel draws its text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  const QFont& font, QColor colour, Qt::Alignment align) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(align);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Pixel tops of the answer rows, 48 apart. The fourth label sits 2 pixels lower than its field.
constexpr int kFieldTops[kAnswerFields] = {248, 296, 344, 392, 440};
constexpr int kLabelTops[kAnswerFields] = {248, 296, 344, 394, 440};
// Check boxes start at kChoiceTopAtStart. ShowQuestion moves them up to kChoiceTopForChoices, the
// height of the third row.
constexpr int kChoiceTopForChoices = 344;
constexpr int kChoiceTopAtStart = 498;

}  // namespace

GrTestForm::GrTestForm(QNetworkAccessManager* network, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form_GRTEST"));
    // The size is fixed because every child is placed by pixel coordinates in this frame.
    setFixedSize(1200, 800);

    background_ = new QLabel(this);
    background_->setObjectName(QStringLiteral("Img_Background"));
    background_->setGeometry(0, 0, 1201, 801);
    background_->setPixmap(QPixmap(QStringLiteral(":/testclient/background.png")));
    // On a scaled screen a picture is resampled smoothly to the screen's pixels (at 1:1 it is
    // drawn as it is); without this Qt would repeat or drop whole pixels.
    background_->setScaledContents(true);
    background_->setMouseTracking(true);
    // Mouse tracking delivers moves with no button held, so the cursor shape can follow the close
    // zone. The form filters these events itself.
    background_->installEventFilter(this);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Img_LOGO"));
    logo->setGeometry(26, 16, 140, 30);
    logo->setPixmap(QPixmap(QStringLiteral(":/testclient/logo.png")));
    logo->setScaledContents(true);

    subject_ = MakeLabel(this, "Lb_Subject", QStringLiteral("출제 범위"), QRect(176, 20, 70, 21),
                         KoreanFont(16, true), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    step_ = MakeLabel(this, "Lb_Step", QStringLiteral("1/10"), QRect(528, 16, 145, 23),
                      LatinFont(19, true), QColor(242, 201, 77), Qt::AlignCenter);
    clock_ = MakeLabel(this, "Lb_StudyTimer", QStringLiteral("00:00"), QRect(1068, 17, 90, 23),
                       LatinFont(19, true), Qt::white, Qt::AlignCenter);
    // Lies under the page and is emptied for every question.
    kor_ = MakeLabel(this, "Lb_KOR", QStringLiteral("단어 학습 화면"), QRect(72, 544, 409, 185),
                     KoreanFont(29, true), Qt::white, Qt::AlignCenter);

    page_ = new QuestionBrowser(network, this);
    page_->setObjectName(QStringLiteral("WB_Img"));
    page_->setGeometry(32, 54, 565, 714);

    for (int k = 0; k < kAnswerFields; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString digit = QString::number(k + 1);

        // Each row k has a label "k+1)", a line edit filled with that digit, and a check box; all
        // stay hidden until ShowQuestion.
        auto* label = new ClickLabel(digit + QStringLiteral(")"), this);
        label->setObjectName(QStringLiteral("Label%1").arg(k + 1));
        label->setGeometry(650, kLabelTops[k], 19, 25);
        label->setFont(LatinFont(21, false));
        label->setCursor(Qt::PointingHandCursor);
        label->hide();
        // k is captured by value, so each label reports its own row.
        connect(label, &ClickLabel::clicked, this, [this, k] { LabelClicked(k); });
        labels_[i] = label;

        auto* edit = new QLineEdit(digit, this);
        edit->setObjectName(QStringLiteral("Ed_%1").arg(k + 1));
        edit->setGeometry(680, kFieldTops[k], 400, 33);
        edit->setFont(LatinFont(16, false));
        edit->setMaxLength(kMaxAnswerLength);  // a paste or an input method is clipped alike
        edit->hide();
        edits_[i] = edit;

        auto* choice = new RoundCheckBox(digit, this);
        choice->setObjectName(QStringLiteral("CB_%1").arg(k + 1));
        // The check boxes sit side by side 80 pixels apart from x 664: the third box is at 664 +
        // 160 = 824.
        choice->setGeometry(664 + 80 * k, kChoiceTopAtStart, 65, 41);
        choice->hide();
        choices_[i] = choice;
    }
    // Tab order runs through the edits from top to bottom, then through the check boxes from left
    // to right.
    for (int k = 0; k + 1 < kAnswerFields; ++k) {
        setTabOrder(edits_[static_cast<std::size_t>(k)], edits_[static_cast<std::size_t>(k + 1)]);
    }
    setTabOrder(edits_.back(), choices_.front());
    for (int k = 0; k + 1 < kAnswerFields; ++k) {
        setTabOrder(choices_[static_cast<std::size_t>(k)],
                    choices_[static_cast<std::size_t>(k + 1)]);
    }

    next_ = new ClickLabel(this);
    next_->setObjectName(QStringLiteral("Img_Btn_Next"));
    next_->setPixmap(QPixmap(QStringLiteral(":/testclient/next.png")));
    next_->setScaledContents(true);
    next_->setGeometry(1139, 325, 35, 35);
    next_->setCursor(Qt::PointingHandCursor);
    // A click on the next picture is passed on as the form's nextClicked signal.
    connect(next_, &ClickLabel::clicked, this, &GrTestForm::nextClicked);

    studyTimer_.setObjectName(QStringLiteral("Timer_Study"));
    // The clock text is refreshed once a second but computed from the elapsed time, so a late tick
    // shows the right value and does not drift.
    studyTimer_.setInterval(1000);
    connect(&studyTimer_, &QTimer::timeout, this, [this] {
        // Before StartStudyClock the timer runs but leaves the text untouched.
        if (studyStart_.isValid()) {
            clock_->setText(FromAnsi(StudyClockText(StudyClockMs())));
        }
    });
    studyTimer_.start();
}

void GrTestForm::ShowQuestion(const QuestionView& view) {
    // Answers are cleared first, hidden fields included, so nothing carries over from the last
    // question.
    ClearAnswers();
    for (int k = 0; k < kAnswerFields; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // The first view.writtenFields rows show their field and label. For example, 3 shows rows
        // 1 to 3 and hides the rest.
        const bool written = k < view.writtenFields;
        edits_[i]->setVisible(written);
        labels_[i]->setVisible(written);
        // Every check box moves to the choice row, shown or not, so after the first question none
        // returns to kChoiceTopAtStart.
        choices_[i]->move(choices_[i]->x(), kChoiceTopForChoices);
        choices_[i]->setVisible(view.choices);
    }
    step_->setText(FromAnsi(view.step));
    kor_->clear();
    // An empty page text keeps the page already shown.
    if (!view.pageHtml.empty()) {
        page_->ShowPage(FromAnsi(view.pageHtml));
    }
    show();
    // raise puts the form above its sibling widgets.
    raise();
}

void GrTestForm::SetSubject(const QString& subject) {
    // The label is sized to its text, but a long title would run under the question counter and
    // the clock: it ends with an ellipsis before the counter's box instead.
    constexpr int kGapBeforeCounter = 12;
    // For example, a counter at x 528, a gap of 12 and the subject at x 176 give 528 - 12 - 176 =
    // 340 pixels of room.
    const int room = step_->x() - kGapBeforeCounter - subject_->x();
    subject_->setText(subject_->fontMetrics().elidedText(subject, Qt::ElideRight, room));
    // The label is then resized to the elided text.
    subject_->adjustSize();
}

AnswerInput GrTestForm::CurrentAnswer() const {
    AnswerInput input;
    for (std::size_t i = 0; i < kAnswerFields; ++i) {
        input.written[i] = ToAnsi(edits_[i]->text());  // hidden fields are empty
        input.checked[i] = choices_[i]->isChecked();
    }
    return input;
}

void GrTestForm::ClearAnswers() {
    for (std::size_t i = 0; i < kAnswerFields; ++i) {
        edits_[i]->clear();
        choices_[i]->setChecked(false);
    }
}

// alreadyMs is the time counted before. The elapsed time from now on is added to it, so 90000
// already plus 5000 elapsed gives 95000.
void GrTestForm::StartStudyClock(qint64 alreadyMs) {
    studyBeforeMs_ = alreadyMs;
    studyStart_.start();
    clock_->setText(FromAnsi(StudyClockText(alreadyMs)));
}

qint64 GrTestForm::StudyClockMs() const {
    // The clock reads 0 until StartStudyClock has been called.
    return studyStart_.isValid() ? studyBeforeMs_ + studyStart_.elapsed() : 0;
}

void GrTestForm::LabelClicked(int k) {
    QGuiApplication::inputMethod()->commit();  // a syllable being composed counts as typed
    QLineEdit* edit = edits_[static_cast<std::size_t>(k)];
    const QString digit = QString::number(k + 1);
    // Clicking a row's number toggles that digit in its field. For row 2, an empty field becomes
    // "2" and exactly "2" becomes empty; any other text is left alone.
    if (edit->text().isEmpty()) {
        edit->setText(digit);
    } else if (edit->text() == digit) {
        edit->clear();
    }
}

bool GrTestForm::eventFilter(QObject* watched, QEvent* event) {
    // Only the background's press, move and release are taken here; every other event goes to the
    // default handling.
    if (watched == background_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                BackgroundMouse(event);
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GrTestForm::BackgroundMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // at is in background coordinates, used for the zones. cursor is global, so a drag follows the
    // screen while the window itself moves.
    const QPoint at = mouse->position().toPoint();
    const QPoint cursor = mouse->globalPosition().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const MouseButton button =
                mouse->button() == Qt::LeftButton ? MouseButton::Left : MouseButton::Other;
            // Only a press that StartsWindowMove accepts starts a drag of the top-level window.
            if (StartsWindowMove(button, at.x(), at.y())) {
                drag_.Begin(*window(), cursor);
            }
            return;
        }
        case QEvent::MouseMove:
            // While a drag runs, a move only moves the window. Otherwise the cursor becomes a
            // pointing hand over the close zone.
            if (drag_.Follow(cursor)) {
                return;
            }
            qt::SetCursorShape(*background_, InCloseZone(at.x(), at.y()) ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
            return;
        case QEvent::MouseButtonRelease:
            // A release that ends a drag never closes. Otherwise a release inside the close zone
            // emits closeZoneReleased.
            if (drag_.End()) {
                return;
            }
            if (AsksToClose(at.x(), at.y())) {
                emit closeZoneReleased();
            }
            return;
        default:
            return;
    }
}

}  // namespace zunta::testclient

/*
 * Builds the window's widgets and drives one test from start to end. Start resends undelivered
 * study logs, loads the package, and then either shows the result or starts timer1_. Each timer
 * tick asks the flow for the next question and shows it. Each click of the next arrow hands the
 * answer to the flow and to progress_, then either arms the timer again or begins the report.
 * ShowResult sends the study log through sender_, and report_ turns the reply into a ReportEnd
 * that FinishReport acts on; run_, progress_ and report_ are shared by all these steps.
 */
#include "testclient/app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputMethod>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QVBoxLayout>

#include "testclient/app/ansi.h"
#include "testclient/app/event_filters.h"
#include "testclient/app/gr_test_form.h"
#include "testclient/app/message_box.h"
#include "testclient/app/study_log_sender.h"
#include "testclient/app/ui_fonts.h"
#include "testclient/core/flow.h"
#include "testclient/core/messages.h"
#include "testclient/core/study_log.h"
#include "zunta/qt/display_scaling.h"
#include "zunta/qt/proxy.h"
#include "zunta/trace.h"

namespace zunta::testclient {

// The members are built in their declared order, which this list follows: report_ takes run_ and
// the address of progress_, so both must exist first.
MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      options_(std::move(options)),
      run_(options_.appDir),
      progress_(run_.MediaDir()),
      report_(run_, options_.currentDir, &progress_) {
    setObjectName(QStringLiteral("Form_Main"));
    setWindowTitle(FromAnsi(run_.Caption()));
    setFixedSize(kDesignSize);  // in its own pixels: the display scale is Qt's

    network_ = new QNetworkAccessManager(this);
    qt::UseSystemProxy(*network_, this);  // the study log and the pictures alike
    sender_ =
        new StudyLogSender(network_, options_.transferTimeoutMs, options_.studyLogDeadlineMs, this);

    panelStudy_ = new QWidget(this);
    panelStudy_->setObjectName(QStringLiteral("Panel_Study"));
    // The same 1200 x 800 as kDesignSize, so the black panel fills the window.
    panelStudy_->setGeometry(0, 0, 1200, 800);
    panelStudy_->setAutoFillBackground(true);
    QPalette black = panelStudy_->palette();
    black.setColor(QPalette::Window, Qt::black);
    panelStudy_->setPalette(black);

    grtest_ = new GrTestForm(network_, panelStudy_);
    grtest_->hide();
    connect(grtest_, &GrTestForm::nextClicked, this, &MainWindow::NextArrowClicked);
    connect(grtest_, &GrTestForm::closeZoneReleased, this, &MainWindow::AskToClose);

    // The result panel covers the whole window; a click of the left button on it ends the
    // program.
    panelResult_ = new QWidget(panelStudy_);
    panelResult_->setObjectName(QStringLiteral("Panel_RESULT"));
    panelResult_->setGeometry(0, 0, 1200, 800);
    // Hidden until ShowResult shows it and raises it above the question screen, its sibling within
    // panelStudy_.
    panelResult_->hide();
    auto* picture = new QLabel(panelResult_);
    picture->setObjectName(QStringLiteral("Img_OK"));
    picture->setGeometry(0, 0, 1200, 800);
    picture->setScaledContents(true);  // the picture is decoded when the result is shown
    notice_ = new QLabel(panelResult_);
    notice_->setObjectName(QStringLiteral("Lb_SendNotice"));
    notice_->setGeometry(150, 575, 900, 100);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setFont(KoreanFont(20, true));
    notice_->setStyleSheet(QStringLiteral(
        "QLabel { color: #b00020; background: #fff4f4; border: 1px solid #e0a0a0; }"));
    notice_->hide();
    resultPicture_ = picture;
    new LeftReleaseWatcher(
        {panelResult_, resultPicture_, notice_}, [this] { ResultClicked(); }, this);

    timer1_.setObjectName(QStringLiteral("Timer1"));
    // Single shot, and stopped again in Timer1Timer: while it runs a question is on its way, and
    // NextArrowClicked ignores the arrow.
    timer1_.setSingleShot(true);
    timer1_.setInterval(100);
    timer1_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 ms late
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);

    new EnterKeySwallower(this);
    question1Painted_ = new FirstPaintTrace(grtest_, "client_question1_painted");
    resumedPainted_ = new FirstPaintTrace(grtest_, "client_resumed_question_painted");

    // shrink defaults to 1.0, so only a smaller value draws the window shrunk.
    if (options_.shrink < 1.0) {
        qt::ShowShrunk(*this, *panelStudy_, options_.shrink);
    }
    // With no primary screen the window keeps the place Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(qt::PlaceInWorkArea(screen->availableGeometry(), size()));
    }
}

MainWindow::~MainWindow() {
    // Replies still running must not call back into a half-destroyed window.
    delete sender_;
    sender_ = nullptr;
}

bool MainWindow::Start() {
    // Resent first, so undelivered logs go out even when the package below fails to load.
    ResendOutbox();
    const LoadResult loaded = run_.LoadStudyPackage();
    if (!loaded.ok()) {
        MessageBox::Ask(this, QMessageBox::Critical, QString::fromUtf8(messages::kMessageCaption),
                        QString::fromStdString(loaded.message), QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    setWindowTitle(FromAnsi(run_.Caption()));
    report_.StartTesting();
    // OfferToResume runs first. QNo past QCount means every answer of the resumed test was given:
    // with QCount 20, a QNo of 21 goes straight to the result.
    if (OfferToResume() && run_.State().QNo > run_.State().QCount) {
        ShowResult();  // every answer was in: the result step, as after the last click
    } else {
        // The first question appears at the timer's tick, 100 ms later.
        timer1_.start();
    }
    return true;
}

bool MainWindow::OfferToResume() {
    const std::optional<UnfinishedTest> found = progress_.Find(run_);
    if (!found) {
        return false;
    }
    TraceEvent("client_resume_asked");
    const auto answer = MessageBox::Choose(
        this, QMessageBox::Question, QString::fromUtf8(messages::kMessageCaption),
        QString::fromStdString(
            messages::ResumeQuestion(found->answered, found->questionCount, found->clockMs)),
        {{QMessageBox::Yes, QString::fromUtf8(messages::kResumeContinue)},
         {QMessageBox::No, QString::fromUtf8(messages::kResumeStartOver)}},
        QMessageBox::Yes);
    // Escape and the box's close button give Yes, the safe choice, so only the start-over button
    // reaches here.
    if (answer == QMessageBox::No) {
        progress_.StartOver();
        return false;
    }
    progress_.Resume(run_);
    // Held until the next Timer1Timer, which starts the study clock from it.
    resumedClockMs_ = found->clockMs;
    return true;
}

void MainWindow::ResendOutbox() {
    // Each target is captured by value, so its callback can still name it after the loop has moved
    // on.
    for (const std::string& target : report_.Undelivered()) {
        sender_->Send(ServerAddress(options_.serverBase, target),
                      [this, target](const SendOutcome& outcome) {
                          report_.Redelivered(target, outcome.received, outcome.status);
                      });
    }
}

void MainWindow::Timer1Timer() {
    timer1_.stop();
    const Tick tick = TimerTick(run_);
    grtest_->SetSubject(FromAnsi(run_.State().Subject));
    if (tick.showResult) {
        ShowResult();
        return;
    }
    const bool resumed = resumedClockMs_.has_value();
    // A resumed test starts the clock even when the tick does not ask for it, from the saved time.
    // Resumed at 90000 ms, the clock starts at 90000; a new test starts at 0. The reset keeps
    // later ticks from restarting it.
    if (tick.startClock || resumed) {
        grtest_->StartStudyClock(resumedClockMs_.value_or(0));
        resumedClockMs_.reset();
    }
    grtest_->ShowQuestion(tick.view);
    // Both traces are armed only when tracing is on.
    question1Painted_->Arm(tick.view.qno == 1 && TraceEnabled());
    resumedPainted_->Arm(resumed && TraceEnabled());
    emit questionShown(tick.view.qno);
}

void MainWindow::NextArrowClicked() {
    // In the result step, or while the timer still runs, the click is dropped: a quick second
    // click would otherwise answer the next question with the fields just cleared.
    if (report_.Stage() != TestStage::Testing || timer1_.isActive()) {
        return;  // the next question is on its way
    }
    // The arrow takes no focus, so a Korean syllable still being composed in an answer field
    // would not be in its text: the input method hands it over first.
    QGuiApplication::inputMethod()->commit();
    const AnswerInput input = grtest_->CurrentAnswer();
    const Advance advance = NextQuestion(run_, input);
    // Cleared only after the answer was read into input.
    grtest_->ClearAnswers();
    if (advance == Advance::ShowNextQuestion) {
        timer1_.start();  // first: the answer is kept on the disk while the timer runs
    }
    // Saved with the study clock's time, both when the test goes on and before the report begins.
    progress_.Answered(run_, input, grtest_->StudyClockMs());
    if (advance == Advance::ShowResult) {
        ShowResult();
    }
}

void MainWindow::ShowResult() {
    const std::optional<std::string> address = report_.BeginReporting(options_.serverBase);
    // No address from report_: nothing is shown and nothing sent.
    if (!address) {
        return;
    }
    // Decoded only now: at start-up it would delay question 1 by tens of milliseconds.
    resultPicture_->setPixmap(QPixmap(QStringLiteral(":/testclient/result.png")));
    panelResult_->show();
    panelResult_->raise();
    // The reply body, or the failure reason with its status, goes to report_. The ReportEnd it
    // returns says whether to show a notice and whether to close.
    sender_->Send(*address, [this](const SendOutcome& outcome) {
        FinishReport(outcome.received
                         ? report_.Received(outcome.body.toStdString())
                         : report_.Failed(outcome.reason.toStdString(), outcome.status));
    });
}

void MainWindow::FinishReport(ReportEnd end) {
    // The notice is raised above the result picture inside panelResult_.
    if (end.notice != SendNotice::None) {
        notice_->setText(QString::fromUtf8(NoticeText(end.notice)));
        notice_->show();
        notice_->raise();
    }
    emit resultReported();
    if (end.endNow) {
        close();
    }
}

void MainWindow::ResultClicked() {
    // report_ decides whether a click may close; until it agrees, clicks on the result do nothing.
    if (report_.ResultClicked()) {
        close();
    }
}

void MainWindow::AskToClose() {
    // Raised and activated first so the question box comes up in front of the student.
    raise();
    activateWindow();
    const auto answer =
        MessageBox::Ask(this, QMessageBox::Information, QStringLiteral("Information"),
                        QString::fromUtf8(messages::kAskToClose),
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer == QMessageBox::Ok) {
        progress_.Drop();  // ended on purpose: not offered again at the next start
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every close of the window passes here, whichever step caused it, so report_ always learns of
    // it.
    report_.Closing();
    event->accept();
}

}  // namespace zunta::testclient

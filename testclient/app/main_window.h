// The test client's one window: borderless, on top, 1200 x 800. It holds the question screen
// and the result panel, and turns timer ticks, clicks and replies into calls of the test flow
// and of the report.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "testclient/app/study_log_sender.h"
#include "testclient/core/progress.h"
#include "testclient/core/report.h"
#include "testclient/core/test_run.h"
#include "zunta/qt/http_get.h"

class QLabel;
class QNetworkAccessManager;

namespace zunta::testclient {

class FirstPaintTrace;
class GrTestForm;

struct MainWindowOptions {
    std::filesystem::path appDir;      // media/ lies below it
    std::filesystem::path currentDir;  // where Result.txt goes first
    std::string serverBase;            // scheme, host and port of the organisation's server
    int transferTimeoutMs = qt::kTransferTimeoutMs;  // study log request, without progress
    int studyLogDeadlineMs = kStudyLogDeadlineMs;    // study log request, in all
    // Below 1: the window is drawn that much smaller than the system's display scale, as it would
    // not fit the screen's work area (zunta/qt/display_scaling.h).
    double shrink = 1.0;
};

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    using Stage = TestStage;
    // The window's size in its own pixels, the question screen's coordinates; the display
    // scale (zunta/qt/display_scaling.h) decides how many of the screen's pixels that takes.
    static constexpr QSize kDesignSize{1200, 800};

    explicit MainWindow(MainWindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sends what the outbox holds, loads the package and arms the first question. A failed
    // load is shown in a message box; then the caller ends the program.
    bool Start();

    TestRun& Run() { return run_; }
    GrTestForm* QuestionScreen() const { return grtest_; }
    Stage CurrentStage() const { return report_.Stage(); }
    // Where Result.txt was written, empty before the end of the test or when it could not be.
    std::filesystem::path ResultFile() const { return report_.ResultFile(); }

  signals:
    void questionShown(int qno);
    void resultReported();  // the study log request ended and Result.txt was written

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Timer1Timer();
    void NextArrowClicked();
    void ShowResult();
    void FinishReport(ReportEnd end);
    void ResultClicked();
    void AskToClose();
    void ResendOutbox();
    // A test this computer keeps unfinished: the student goes on with it or starts over. True
    // when it goes on.
    bool OfferToResume();

    MainWindowOptions options_;
    TestRun run_;
    Progress progress_;
    Report report_;
    QNetworkAccessManager* network_;
    StudyLogSender* sender_;
    QWidget* panelStudy_;
    GrTestForm* grtest_;
    QWidget* panelResult_;
    QLabel* resultPicture_;
    QLabel* notice_;
    QTimer timer1_;
    // A resumed test: the study clock goes on from here at the next question.
    std::optional<std::int64_t> resumedClockMs_;
    FirstPaintTrace* question1Painted_;  // measured runs: when question 1 is on the screen
    FirstPaintTrace* resumedPainted_;    // and the first question of a resumed test
};

}  // namespace zunta::testclient

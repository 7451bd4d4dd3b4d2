// The test client's one window: borderless, on top, 1200 x 800. It holds the question screen
// and the result panel, and turns timer ticks, clicks and replies into calls of the test flow
// and of the report.
#pragma once

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <string>

#include "testclient/app/study_log_sender.h"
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
};

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    using Stage = TestStage;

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

    MainWindowOptions options_;
    TestRun run_;
    Report report_;
    QNetworkAccessManager* network_;
    StudyLogSender* sender_;
    QWidget* panelStudy_;
    GrTestForm* grtest_;
    QWidget* panelResult_;
    QLabel* resultPicture_;
    QLabel* notice_;
    QTimer timer1_;
    FirstPaintTrace* question1Painted_;  // measured runs: when question 1 is on the screen
};

}  // namespace zunta::testclient

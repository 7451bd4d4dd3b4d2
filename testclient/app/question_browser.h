// The question page: an HTML view that loads its pictures itself (from the server, or small
// data: ones) and lays the page out again when one arrives. It runs no script, follows no link,
// writes no file and reads none.
#pragma once

#include <QHash>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace zunta::testclient {

// A picture larger than this is dropped unseen (a question picture is well under 1 MB).
inline constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
// Redirects a picture request follows, as many as Qt's own default.
inline constexpr int kPictureRedirects = 50;
// A data: picture whose address is longer than this is not loaded. Such a picture travels in
// the package, the page and the run log line of its question; 64 KB holds a small drawing
// (about 48 KB of PNG), a larger picture belongs on the server.
inline constexpr qsizetype kMaxDataPictureAddress = 64 * 1024;
// A picture still arriving after this long is dropped: a server that sends a byte now and then
// would otherwise hold one of the few connections to it for ever. Two minutes, as for the
// package: a class sharing a slow school line still gets a large picture through.
inline constexpr int kPictureDeadlineMs = 120000;

class QuestionBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    QuestionBrowser(QNetworkAccessManager* network, QWidget* parent);

    // Shows the page. Pictures of the page before that still arriving are dropped: the student
    // has moved on, and they would keep connections to the server that the next requests (the
    // study log among them) wait for.
    void ShowPage(const QString& html);
    // The root frame's top margin that centres the page vertically (the view ignores the
    // table's height=100%).
    int CentringMargin() const;

  signals:
    void pictureArrived(const QUrl& url);

  protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CancelPictures();
    void Fetch(const QUrl& url);
    void Recentre();

    QNetworkAccessManager* network_;
    QHash<QUrl, QNetworkReply*> pending_;  // of the page shown
    quint64 page_ = 0;                     // counts the pages shown
};

}  // namespace zunta::testclient

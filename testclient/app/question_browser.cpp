#include "testclient/app/question_browser.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QTextFrame>
#include <QTextObjectInterface>

#include "zunta/qt/http_get.h"

namespace zunta::testclient {
namespace {

// Pictures come from the server: http(s) addresses, through the size cap and the time-out (a
// redirect to another scheme is refused by Qt Network), or a data: address short enough to sit
// in the page. Nothing on the student's computer is read: not a file:, qrc: or relative
// address (/dev/zero would be read without end), nor any other scheme.
bool Loadable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("data") && url.toEncoded().size() <= kMaxDataPictureAddress;
}

// Draws the page's pictures from the document's resources alone, at their own size. Qt's own
// handler, on a scaled screen, first looks for a "name@2x" file beside each picture: a look-up
// on the student's disk, or on a network share for a file://server/ address, which can hang.
class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
  public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
        return Picture(doc, format).deviceIndependentSize();
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                    const QTextFormat& format) override {
        painter->drawImage(rect, Picture(doc, format));
    }

  private:
    static QImage Picture(QTextDocument* doc, const QTextFormat& format) {
        const QUrl name(format.toImageFormat().name());
        return doc->resource(QTextDocument::ImageResource, name).value<QImage>();
    }
};

}  // namespace

QuestionBrowser::QuestionBrowser(QNetworkAccessManager* network, QWidget* parent)
    : QTextBrowser(parent), network_(network) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);  // the page body has no border
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject,
                                                  new PictureHandler(this));
}

void QuestionBrowser::ShowPage(const QString& html) {
    // setHtml keeps the pictures added to the document; a test of many questions would hold
    // every one of them.
    CancelPictures();
    document()->clear();
    setHtml(html);
    Recentre();
}

QVariant QuestionBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) {
        // The page has nothing else to load (a style sheet, say). Empty, never null: for a
        // null answer the document reads the name as a local file itself.
        return QString(QLatin1String(""));
    }
    if (Loadable(name)) {
        Fetch(name);
    }
    // Not here (yet), or never: an empty picture, so the view draws no broken-image mark.
    // The one that arrives is added to the document and takes precedence. Never null: Qt's
    // image handler would then read the name as a local file.
    QImage none(1, 1, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    return none;
}

void QuestionBrowser::CancelPictures() {
    ++page_;  // a reply of the page before that still ends here changes nothing
    const QList<QNetworkReply*> replies = pending_.values();
    pending_.clear();
    for (QNetworkReply* reply : replies) {
        reply->abort();
    }
}

void QuestionBrowser::Fetch(const QUrl& url) {
    if (pending_.contains(url)) {
        return;
    }
    qt::GetRequest get;  // Qt's default user agent, no Accept
    get.maxRedirects = kPictureRedirects;
    get.maxBodyBytes = kMaxPictureBytes;
    get.deadlineMs = kPictureDeadlineMs;
    QNetworkReply* reply = qt::StartGet(
        *network_, url, get, this, [this, url, page = page_](const qt::GetResult& result) {
            if (page != page_) {
                return;
            }
            pending_.remove(url);
            if (result.error != QNetworkReply::NoError) {
                return;  // a picture that cannot be loaded goes unnoticed
            }
            const QImage image = QImage::fromData(result.body);
            if (image.isNull()) {
                return;
            }
            document()->addResource(QTextDocument::ImageResource, url, image);
            // Lay the page out again so the picture takes its place.
            document()->markContentsDirty(0, document()->characterCount());
            Recentre();
            emit pictureArrived(url);
        });
    pending_.insert(url, reply);
}

int QuestionBrowser::CentringMargin() const {
    const QTextFrameFormat format = document()->rootFrame()->frameFormat();
    const qreal content = document()->size().height() - format.topMargin();
    return qMax(0, static_cast<int>((viewport()->height() - content) / 2));
}

void QuestionBrowser::Recentre() {
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const int margin = CentringMargin();
    if (static_cast<int>(format.topMargin()) != margin) {
        format.setTopMargin(margin);
        root->setFrameFormat(format);
    }
}

void QuestionBrowser::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    Recentre();
}

}  // namespace zunta::testclient

#include "question_browser.moc"

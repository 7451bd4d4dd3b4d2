#include "testclient/app/question_browser.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QNetworkReply>
#include <QTextFrame>

#include "zunta/qt/http_get.h"

namespace zunta::testclient {

QuestionBrowser::QuestionBrowser(QNetworkAccessManager* network, QWidget* parent)
    : QTextBrowser(parent), network_(network) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);  // the page body has no border
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
}

void QuestionBrowser::ShowPage(const QString& html) {
    // setHtml keeps the pictures added to the document; a test of many questions would hold
    // every one of them.
    document()->clear();
    setHtml(html);
    Recentre();
}

QVariant QuestionBrowser::loadResource(int type, const QUrl& name) {
    const QString scheme = name.scheme().toLower();
    const bool remote = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (remote && type == QTextDocument::ImageResource) {
        Fetch(name);
    }
    const QVariant local = remote ? QVariant() : QTextBrowser::loadResource(type, name);
    if (type == QTextDocument::ImageResource && !local.isValid()) {
        // Not here (yet): an empty picture, so the view draws no broken-image mark. The one
        // that arrives is added to the document and takes precedence.
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        return none;
    }
    return local;
}

void QuestionBrowser::Fetch(const QUrl& url) {
    if (pending_.contains(url)) {
        return;
    }
    qt::GetRequest get;  // Qt's default user agent, no Accept
    get.maxRedirects = kPictureRedirects;
    get.maxBodyBytes = kMaxPictureBytes;
    QNetworkReply* reply =
        qt::StartGet(*network_, url, get, this, [this, url](const qt::GetResult& result) {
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

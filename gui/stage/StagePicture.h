// A question's picture on the stage: where it goes beside its text, the
// widget that shows it, and its decoding away from the GUI thread, so that
// the stop of the rolling shows the text at once and the picture as soon as
// it is decoded.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

// The question area split between the text and the picture, in scene pixels.
struct PictureSplit {
    QRect text;
    QRect picture; // empty: no room worth showing a picture in
};

// Splits area between text (the text above, or left of, the picture) and a
// picture of pictureSize, choosing among a few splits the one that shows the
// picture largest while the text keeps a readable size: textPixels gives the
// pixel size the text fits a rectangle at (largest when it fits whole), and
// readable the least size it should keep. The two never overlap.
PictureSplit splitForPicture(const QRect& area, const QSize& pictureSize, int largest, int readable,
                             const std::function<int(const QRect&)>& textPixels);

// The largest rectangle of size's proportions inside area, centred.
QRect fittedInside(const QSize& size, const QRect& area);

// Shows one picture as large as it fits, centred, its proportions kept,
// over a background colour or none.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    // Where the picture is drawn, in the widget's coordinates.
    QRect pictureRect() const;
    // A solid colour behind the picture; invalid: transparent.
    void setBackground(const QColor& colour);
    // How many times a picture has been painted, for waiting on the first paint.
    int paintedCount() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QColor background_;
    int painted_ = 0;
};

// Where a picture's bytes are: a content of the bank at path, opened with
// password; generation tells a bank swapped in at the same path apart.
struct PictureSource {
    QString path;
    QString password;
    int generation = 0;
    qint64 content = 0;
};

// Reads pictures from the bank on a thread of its own, with a connection of
// its own to the bank (a large picture's pages take tens of milliseconds to
// read and decrypt), decodes them on a second thread as the pieces arrive,
// so that the decoding overlaps the read, and hands each result back on the
// thread that asked, tagged with its ticket so that a late result of a
// question already gone is told apart.
class PictureDecoder : public QObject {
    Q_OBJECT
public:
    explicit PictureDecoder(QObject* parent = nullptr);
    ~PictureDecoder() override;
    // Opens the connection ahead (the key's derivation is the slow part), so
    // that the first picture does not wait for it.
    void prepare(const PictureSource& source);
    // Reads the content, and decodes it to fit size as its pieces arrive,
    // from when release() is called.
    void load(int ticket, const PictureSource& source, const QSize& size, const QString& name);
    // Starts the reads and decodings load holds back. Called once the
    // question's text is painted: nothing of the picture's then runs beside
    // the text's layout and paint, so that on a machine of two cores the
    // text never shares its core with the picture.
    void release();
    bool holding() const { return !held_.isEmpty(); }
    // Decodes bytes read before, at another size.
    void decode(int ticket, const QByteArray& bytes, const QSize& size, const QString& name);

signals:
    // bytes: the picture's file, for decoding it again later.
    void decoded(int ticket, const QByteArray& bytes, const QImage& image, const QString& error);

private:
    struct Reader;
    void deliver(int ticket, const QByteArray& bytes, const QImage& image, const QString& error);
    // Each picture's read and its decoding, held until release().
    QList<std::pair<std::function<void()>, std::function<void()>>> held_;
    // Used on the reading pool's one thread only.
    std::shared_ptr<Reader> reader_;
    // Gone with this object: a result arriving after it is dropped.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // One thread: the reader's connection is never used by two at once.
    QThreadPool reading_;
    // One thread, taking the pictures in the order they are read: a decoding
    // waits only for its own picture's pieces, which never wait for it.
    QThreadPool decoding_;
};

// The 题库 window's 题目 page: the questions of a group in a list that
// searches by number, stem and options and marks those with media; a
// preview of the chosen one as the hall sees it, with its picture; its
// picture, answer picture, sound, video, answer sound and answer video
// added (file dialog or dropped file), replaced or removed; and its texts fixed in place, journaled as 改题. The list is a
// model over the group's rows, so a group of thousands of questions costs
// one read, not a widget per row.
#pragma once

#include "core/bank/Question.h"
#include "core/media/MediaFormat.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <functional>
#include <optional>

class Contest;
class FileDialogs;
class Notices;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class QuestionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, TypeColumn, StemColumn, MediaColumn, DrawnColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void setQuestions(QList<Question> questions, QSet<qint64> withMedia);
    // Replaces the row holding question.id; the media mark too.
    void updateQuestion(const Question& question, bool hasMedia);
    const Question& question(int row) const { return questions_.at(row); }
    int rowOf(qint64 id) const;
    bool hasMedia(qint64 id) const { return withMedia_.contains(id); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Question> questions_;
    QSet<qint64> withMedia_;
};

// Whether question is one a presenter looking for query wants. A bare
// number (3, 03, ３, 第3题) is the question of that number and no other:
// looking for 第3题 must not also list 13 and 23, nor every stem with a 3
// in it. Any other text is looked for in the stem and the options, and is
// also taken as a number as it is written (A3).
bool questionMatchesSearch(const Question& question, const QString& query);

// The list's rows that match the search box, by questionMatchesSearch.
class QuestionSearchFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setQuery(const QString& query);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString query_;
};

// A frame that takes a file dropped on it from the desktop.
class FileDropFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    std::function<void(const QString& path)> dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class BankQuestionsPanel : public QWidget {
    Q_OBJECT
public:
    BankQuestionsPanel(Contest& contest, Notices& notices, FileDialogs& dialogs, QWidget* parent = nullptr);

    // Reads the bank's groups again, keeping the group and question shown.
    // The questions are read while the page is shown, else when it next shows:
    // a window opened for an import does not read a group it never lists.
    void reload();
    // Lists group's questions; false when the bank has no such group.
    bool showGroup(const QString& group);
    QString shownGroup() const;
    // Selects the question of that number in the list (clearing a search that hides it).
    bool selectNumber(const QString& number);
    // The question chosen in the list, as the bank holds it.
    std::optional<Question> selectedQuestion() const;

    // Gives the selected question the file at path for role and kind,
    // replacing the one it had; checked first, refused with a notice.
    bool addMedia(MediaRole role, MediaKind kind, const QString& path);
    // A file dropped on the preview: a picture, sound or video of the stem,
    // as its bytes say.
    bool addDroppedFile(const QString& path);
    void chooseMedia(MediaRole role, MediaKind kind);
    bool removeMedia(MediaRole role, MediaKind kind);
    // Writes the edited texts of the selected question.
    bool saveTexts();
    // Puts the selected question's texts back into the fields.
    void revertTexts();
    // When the fields hold a fix not saved yet, asks whether to save it (确定
    // the default) and does; the list moving on, another group and closing the window ask.
    void offerUnsavedFix();

signals:
    // A question's texts or media changed in the bank.
    void questionChanged(qint64 question);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct MediaSlot {
        MediaRole role;
        MediaKind kind;
        QString title;
        QLabel* line = nullptr;
        QPushButton* choose = nullptr;
        QPushButton* remove = nullptr;
    };

    void buildControls();
    void applySearch();
    void showSelected();
    void showPreview(const Question& question);
    void showMediaSlots(const Question& question);
    void updateEnabled();
    // The fixed question the fields make of before; true when it differs.
    bool typedFix(const Question& before, Question* fixed) const;
    bool refuseWrite(const QString& what);
    bool putBytes(const Question& question, MediaRole role, const QString& path, const QByteArray& bytes);
    void afterChange(qint64 id);
    QString questionLabel(const Question& question) const;
    bool readFile(const QString& path, qint64 limit, const QString& forWhat, QByteArray* bytes);

    Contest& contest_;
    Notices& notices_;
    FileDialogs& dialogs_;
    QuestionListModel* model_ = nullptr;
    QuestionSearchFilter* filter_ = nullptr;
    QList<MediaSlot> slots_;

    QComboBox* groupChooser_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QLabel* countLine_ = nullptr;
    QTableView* list_ = nullptr;
    QLabel* stateLine_ = nullptr;
    FileDropFrame* preview_ = nullptr;
    QLabel* previewType_ = nullptr;
    QLabel* previewStem_ = nullptr;
    QLabel* previewPicture_ = nullptr;
    QLabel* previewAnswer_ = nullptr;
    QLabel* previewAnswerPicture_ = nullptr;
    QLineEdit* typeEdit_ = nullptr;
    QPlainTextEdit* stemEdit_ = nullptr;
    QList<QLineEdit*> optionEdits_;
    QPlainTextEdit* answerEdit_ = nullptr;
    // The question whose texts the fields hold: a change of its media keeps
    // what the presenter is typing, another question puts its own texts there.
    qint64 editing_ = -1;
    // The list was not read again at the last reload: the page was hidden.
    bool stale_ = false;
    QPushButton* saveButton_ = nullptr;
    QPushButton* revertButton_ = nullptr;
};

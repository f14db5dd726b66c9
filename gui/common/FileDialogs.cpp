#include "gui/common/FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>
#include <QTreeView>

namespace {

// QFileSystemModel's columns.
enum { SizeColumn = 1, TimeColumn = 3 };

// The dialog's dates and sizes in the program's locale: the file system
// model formats them in the system's, which an English desktop makes
// "12/15/26 8:08 PM".
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == TimeColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (index.column() == SizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        return QIdentityProxyModel::data(index, role);
    }
};

void prepare(QFileDialog& dialog)
{
    dialog.setObjectName(QStringLiteral("文件对话框"));
    dialog.setLocale(QLocale());
    // A native dialog follows the desktop's own language; Qt's own one gets the columns above.
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    // Room for the whole date beside a long name; still inside an 800 × 600 screen.
    dialog.resize(760, 480);
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        view->header()->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
}

} // namespace

QtFileDialogs::QtFileDialogs(std::optional<SettingsStore> settings)
    : settings_(std::move(settings))
{
}

QString QtFileDialogs::startFolder() const
{
    if (settings_) {
        const QString last = settings_->lastFolder();
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void QtFileDialogs::remember(const QString& chosenFile) const
{
    if (!settings_ || chosenFile.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(QFileInfo(chosenFile).absolutePath());
    if (folder == settings_->lastFolder())
        return;
    // A settings file that cannot be written only costs the next dialog its
    // starting place; the file chosen is used all the same.
    settings_->setLastFolder(folder);
}

QString QtFileDialogs::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, startFolder(), filter);
    prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    remember(chosen);
    return chosen;
}

QString QtFileDialogs::saveFile(QWidget* parent, const QString& title, const QString& suggestedName, const QString& filter)
{
    const QString suggested = QDir(startFolder()).filePath(suggestedName);
    QFileDialog dialog(parent, title, suggested, filter);
    prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension still says which format to write.
    dialog.setDefaultSuffix(QFileInfo(suggestedName).suffix());
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    remember(chosen);
    return chosen;
}

QString FileTypeTexts::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
        return {};
    // The same words under the context Qt 5 asked with.
    const QString text = QCoreApplication::translate("QFileDialog", sourceText, disambiguation, n);
    return text == QLatin1String(sourceText) ? QString() : text;
}

void useChineseTexts(QObject* owner)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    QCoreApplication::installTranslator(new FileTypeTexts(owner));
}

/*
 * Sends each request for a dialog through one replaceable host. An Execute method passes its own
 * object to DialogHost(), which gives the installed host or, with none installed, the Qt one. That
 * object carries both question and answer: the host reads its fields to set up the dialog and
 * writes the result back only when the user accepts, so a false return leaves them as they were.
 * TDialogRecorder installs itself while it lives, logs what was asked and answers from queues
 * filled beforehand. Recorders may nest but must go in reverse order of creation, since each puts
 * back the host it found.
 */
#include "platform/Dialogs.h"

#include "host/ShellOpen.h"
#include "platform/Forms.h"
#include "platform/QtText.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Lists folders and files the user may execute (and desktop entries).
class TExecutableFilter : public QSortFilterProxyModel {
public:
    explicit TExecutableFilter(bool DesktopEntries) : FDesktopEntries(DesktopEntries) {}

protected:
    bool filterAcceptsRow(int Row, const QModelIndex& Parent) const override
    {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        // Without a file system model behind it there is nothing to judge a row by, so every row
        // stays.
        if (!model)
            return true;
        const QFileInfo info = model->fileInfo(model->index(Row, 0, Parent));
        // Folders must pass whatever their permissions: a proxy that rejects a row hides
        // everything beneath it too, and the user could no longer browse there.
        return info.isDir() || info.isExecutable() ||
               (FDesktopEntries && info.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive));
    }

private:
    bool FDesktopEntries;
};

// "Description|pattern;pattern|..." as Qt's "Description (pattern pattern)".
QStringList QtFilters(const std::string& Filter)
{
    QStringList parts = QStr(Filter).split('|');
    QStringList out;
    // Parts are taken in pairs, so a description without a pattern at the end is dropped and an
    // empty filter gives an empty list. "Text|*.txt;*.log|All|*" becomes "Text (*.txt *.log)" and
    // "All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Both values go into one arg call, so a "%2" inside a description is kept as text and not
        // replaced by the patterns.
        out << QString("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return out;
}

// The window a dialog or the error box belongs to: the active form, else the
// main form, when shown. The dialog opens above it, a bar that stays on top
// included, and in front of it.
QWidget* DialogOwner()
{
    if (!Application)
        return nullptr;
    for (TForm* f : {Application->ActiveForm(), Application->MainForm()})
        if (f && f->Visible())
            return f->Widget();
    return nullptr;
}

// A dialog opened while the main form stays on top stays on top too, or the
// window manager would put it under that form.
void OverOwner(QWidget* Dialog)
{
    // Has to run before the dialog is shown, because changing window flags hides a widget that is
    // already on screen.
    if (Application && Application->MainForm() && Application->MainForm()->FormStyle() == fsStayOnTop)
        Dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

class TQtDialogHost : public TDialogHost {
public:
    void ErrorBox(const std::string& Title, const std::string& Message) override
    {
        QMessageBox box(QMessageBox::Critical, QStr(Title), QStr(Message), QMessageBox::Ok, DialogOwner());
        OverOwner(&box);
        box.exec();
    }

    bool OpenFile(TOpenDialog& D) override
    {
        QFileDialog dlg(DialogOwner(), QStr(D.Title.empty() ? std::string("Open") : D.Title));
        OverOwner(&dlg);
        // The proxy model and the sidebar places set below take effect only in Qt's own dialog,
        // not in the desktop's native one.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode((D.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        const QFileInfo current(QStr(D.FileName));
        QString dir = QStr(D.InitialDir);
        // The folder of the current file wins over InitialDir as long as it exists. A bare name
        // such as "a.txt" resolves against the working directory, so that folder is opened then.
        if (!D.FileName.empty() && current.absoluteDir().exists())
            dir = current.absolutePath();
        if (!dir.isEmpty())
            dlg.setDirectory(dir);
        if (D.Options & ofExecutables) {
            // The file dialog takes ownership of the proxy. Name filters are not set in this mode,
            // even if Filter holds some.
            dlg.setProxyModel(new TExecutableFilter(D.Options & ofDesktopEntries));
        } else if (!D.Filter.empty()) {
            dlg.setNameFilters(QtFilters(D.Filter));
        }
        if (!D.Places.empty()) {
            // Starts from the places the dialog already lists, because setSidebarUrls replaces the
            // whole list.
            QList<QUrl> places = dlg.sidebarUrls();
            for (const std::string& p : D.Places)
                places << QUrl::fromLocalFile(QStr(p));
            dlg.setSidebarUrls(places);
        }
        // Only the name is passed, after the folder is set: if the file's old folder is gone, its
        // name is still proposed in the folder chosen above.
        if (!D.FileName.empty())
            dlg.selectFile(current.fileName());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        D.FileName = StdStr(QDir::toNativeSeparators(QFileInfo(dlg.selectedFiles().first()).absoluteFilePath()));
        return true;
    }

    bool PickColor(TColorDialog& D) override
    {
        QColorDialog dlg(ToQColor(D.Color), DialogOwner());
        dlg.setWindowTitle("Colour");
        OverOwner(&dlg);
        if (dlg.exec() != QDialog::Accepted || !dlg.selectedColor().isValid())
            return false;
        D.Color = FromQColor(dlg.selectedColor());
        return true;
    }

    bool PickFont(TFontDialog& D) override
    {
        // Face, size and style from Qt's font chooser, the colour from a
        // button beside it.
        QDialog dlg(DialogOwner());
        OverOwner(&dlg);
        dlg.setWindowTitle("Font");
        auto* layout = new QVBoxLayout(&dlg);
        auto* chooser = new QFontDialog(D.Font.ToQFont(), &dlg);
        // Turns the chooser from a top-level window into a plain child that the layout can hold.
        chooser->setWindowFlags(Qt::Widget);
        chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        layout->addWidget(chooser);
        // The chooser is a dialog of its own: Esc inside it must cancel the
        // whole dialog, not hide the chooser and leave an empty window.
        QObject::connect(chooser, &QDialog::rejected, &dlg, &QDialog::reject);
        QObject::connect(chooser, &QDialog::accepted, &dlg, &QDialog::accept);
        TColor color = D.Font.Color();
        auto* colorButton = new QPushButton("Colour...", &dlg);
        // The choice stays in the local colour until OK, so cancelling the font dialog discards
        // it. Capturing by reference works because exec returns before these locals go.
        QObject::connect(colorButton, &QPushButton::clicked, [&] {
            const QColor c = QColorDialog::getColor(ToQColor(color), &dlg, "Colour");
            // Cancelling the colour dialog gives an invalid colour, which keeps the earlier
            // choice.
            if (c.isValid())
                color = FromQColor(c);
        });
        layout->addWidget(colorButton);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        const QFont f = chooser->currentFont();
        TFontData data;
        data.Name = StdStr(f.family());
        // Height is stored as negative pixels. A font set in points reports a pixel size of -1 and
        // is converted at 96 dots per inch, rounded to nearest: 10 points give 13.33 and so -13,
        // 12 points give -16.
        data.Height = f.pixelSize() > 0 ? -f.pixelSize() : -static_cast<int>(f.pointSizeF() * 96.0 / 72.0 + 0.5);
        data.Color = color;
        data.Style = (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
                     (f.strikeOut() ? fsStrikeOut : 0);
        D.Font.Assign(data);
        return true;
    }

    bool SelectDirectory(TProSelDirDialog& D) override
    {
        // The test for an empty name is needed because QDir takes an empty path as the working
        // directory, which exists.
        const QString start = QDir(QStr(D.Directory)).exists() && !D.Directory.empty() ? QStr(D.Directory) : QString();
        QFileDialog dlg(DialogOwner(), QStr(D.Title.empty() ? std::string("Select Directory") : D.Title));
        OverOwner(&dlg);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        dlg.setFileMode(QFileDialog::Directory);
        if (!start.isEmpty())
            dlg.setDirectory(start);
        const QString dir =
            dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
        if (dir.isEmpty())
            return false;
        D.Directory = StdStr(QDir::toNativeSeparators(dir));
        return true;
    }

    int ShowModal(TForm& Form) override { return Form.RunModalLoop(); }

    bool ShellOpen(const std::string& Target) override
    {
        // The leading :: picks the global function; without it this method would call itself
        // without end.
        return ::ShellOpen(Target);
    }
};

TQtDialogHost QtHost;
// Not owned: whoever installs a host keeps it alive until another, or null for the Qt host, takes
// its place.
TDialogHost* CurrentHost = nullptr;

// Removes and returns the next prepared answer. An empty queue and a queued nullopt look the same
// to the caller, so a test can place a cancel between two real answers.
template <class T>
std::optional<T> Take(std::deque<std::optional<T>>& Queue)
{
    if (Queue.empty())
        return std::nullopt;
    std::optional<T> v = Queue.front();
    Queue.pop_front();
    return v;
}

} // namespace

TDialogHost& DialogHost() { return CurrentHost ? *CurrentHost : QtHost; }
void SetDialogHost(TDialogHost* Host) { CurrentHost = Host; }

bool TOpenDialog::Execute() { return DialogHost().OpenFile(*this); }
bool TColorDialog::Execute() { return DialogHost().PickColor(*this); }
bool TFontDialog::Execute() { return DialogHost().PickFont(*this); }
bool TProSelDirDialog::Execute() { return DialogHost().SelectDirectory(*this); }

// The previous host is saved in the initialiser, before the body replaces it.
TDialogRecorder::TDialogRecorder() : FPrevious(CurrentHost) { SetDialogHost(this); }
TDialogRecorder::~TDialogRecorder() { SetDialogHost(FPrevious); }

void TDialogRecorder::ErrorBox(const std::string& Title, const std::string& Message)
{
    ErrorTitles.push_back(Title);
    Errors.push_back(Message);
}

bool TDialogRecorder::OpenFile(TOpenDialog& D)
{
    // Logged before the answer is taken, so the entry holds the file name as asked, and a
    // cancelled request is logged as well.
    OpenQuestions.push_back({D.FileName, D.Filter, D.InitialDir, D.Options, D.Places});
    const auto answer = Take(FileAnswers);
    if (!answer)
        return false;
    D.FileName = *answer;
    return true;
}

bool TDialogRecorder::PickColor(TColorDialog& D)
{
    ColorQuestions.push_back(D.Color);
    const auto answer = Take(ColorAnswers);
    if (!answer)
        return false;
    D.Color = *answer;
    return true;
}

bool TDialogRecorder::PickFont(TFontDialog& D)
{
    FontQuestions.push_back(D.Font.Data());
    const auto answer = Take(FontAnswers);
    if (!answer)
        return false;
    D.Font.Assign(*answer);
    return true;
}

bool TDialogRecorder::SelectDirectory(TProSelDirDialog& D)
{
    DirectoryQuestions.push_back(D.Directory);
    const auto answer = Take(DirectoryAnswers);
    if (!answer)
        return false;
    D.Directory = *answer;
    return true;
}

// The form's modal loop is never run; with no answer queued the result is mrCancel. Only the name
// is kept, so the log stays valid after the form is destroyed.
int TDialogRecorder::ShowModal(TForm& Form)
{
    ModalForms.push_back(Form.Name());
    if (ModalAnswers.empty())
        return mrCancel;
    const int r = ModalAnswers.front();
    ModalAnswers.pop_front();
    return r;
}

bool TDialogRecorder::ShellOpen(const std::string& Target)
{
    // Nothing is opened; the target is logged and success reported each time.
    ShellTargets.push_back(Target);
    return true;
}

#pragma once
// The file-open, colour, font and select-directory dialogs, the error box
// and the other modal questions, all through one replaceable host: the Qt
// host shows real windows; a test installs a TDialogRecorder, which answers
// from queues and records what was asked, without any window.

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class TForm;

enum TOpenOption : int {
    ofFileMustExist = 1,
    ofPathMustExist = 2,
    ofHideReadOnly = 4,
    // Lists folders and executable files only (the filter is ignored).
    ofExecutables = 8,
    // With ofExecutables: lists desktop entries (".desktop" files) too.
    ofDesktopEntries = 16,
};
using TOpenOptions = int;

// Execute: true when the user chose a file; FileName is then its full path.
// Cancel leaves FileName as it was.
class TOpenDialog : public TComponent {
public:
    TOpenDialog(TComponent* Owner, std::string Name) : TComponent(Owner, std::move(Name)) {}
    std::string FileName;
    // "Description|pattern[;pattern]|..."
    std::string Filter;
    std::string InitialDir;
    std::string Title;
    TOpenOptions Options = 0;
    // Folders the dialog offers to jump to, beside the usual places.
    std::vector<std::string> Places;
    bool Execute();
};

// Execute: true when the user chose a colour; Color is then its RGB value.
// The dialog opens with Color.
class TColorDialog : public TComponent {
public:
    TColorDialog(TComponent* Owner, std::string Name) : TComponent(Owner, std::move(Name)) {}
    TColor Color = clBlack;
    bool Execute();
};

// Execute: true when the user chose a font (face, size, style and colour);
// Font then holds it. The dialog opens with Font.
class TFontDialog : public TComponent {
public:
    TFontDialog(TComponent* Owner, std::string Name) : TComponent(Owner, std::move(Name)) {}
    TFont Font;
    bool Execute();
};

// Execute: true when the user chose a folder; Directory is then its path.
// The dialog opens at Directory when that folder exists.
class TProSelDirDialog : public TComponent {
public:
    TProSelDirDialog(TComponent* Owner, std::string Name) : TComponent(Owner, std::move(Name)) {}
    std::string Directory;
    std::string Title;
    bool Execute();
};

class TDialogHost {
public:
    virtual ~TDialogHost() = default;
    // The standard error box: stop icon, the message, OK.
    virtual void ErrorBox(const std::string& Title, const std::string& Message) = 0;
    virtual bool OpenFile(TOpenDialog& Dialog) = 0;
    virtual bool PickColor(TColorDialog& Dialog) = 0;
    virtual bool PickFont(TFontDialog& Dialog) = 0;
    virtual bool SelectDirectory(TProSelDirDialog& Dialog) = 0;
    // A form shown modally; returns its modal result.
    virtual int ShowModal(TForm& Form) = 0;
    // Hands a target (link, mail address, file) to the desktop; false when
    // nothing took it.
    virtual bool ShellOpen(const std::string& Target) = 0;
};

// The host in use (the Qt host unless a test installed one).
TDialogHost& DialogHost();
// Installs Host (nullptr: the Qt host again). The caller keeps ownership.
void SetDialogHost(TDialogHost* Host);

// Answers every question from its queues, in order; an empty queue answers
// "cancel" (ShowModal: mrCancel; ShellOpen: true). Records every question.
// Installs itself while it exists.
class TDialogRecorder : public TDialogHost {
public:
    TDialogRecorder();
    ~TDialogRecorder() override;
    TDialogRecorder(const TDialogRecorder&) = delete;
    TDialogRecorder& operator=(const TDialogRecorder&) = delete;

    // Answers: a value confirms with it, std::nullopt cancels.
    std::deque<std::optional<std::string>> FileAnswers;
    std::deque<std::optional<std::string>> DirectoryAnswers;
    std::deque<std::optional<TColor>> ColorAnswers;
    std::deque<std::optional<TFontData>> FontAnswers;
    std::deque<int> ModalAnswers;

    // What was asked.
    struct OpenQuestion {
        std::string FileName;
        std::string Filter;
        std::string InitialDir;
        TOpenOptions Options;
        std::vector<std::string> Places;
    };
    std::vector<std::string> Errors;          // every error-box message
    std::vector<std::string> ErrorTitles;
    std::vector<OpenQuestion> OpenQuestions;
    std::vector<std::string> DirectoryQuestions;
    std::vector<TColor> ColorQuestions;
    std::vector<TFontData> FontQuestions;
    std::vector<std::string> ModalForms;      // names of the forms shown
    std::vector<std::string> ShellTargets;

    void ErrorBox(const std::string& Title, const std::string& Message) override;
    bool OpenFile(TOpenDialog& Dialog) override;
    bool PickColor(TColorDialog& Dialog) override;
    bool PickFont(TFontDialog& Dialog) override;
    bool SelectDirectory(TProSelDirDialog& Dialog) override;
    int ShowModal(TForm& Form) override;
    bool ShellOpen(const std::string& Target) override;

private:
    TDialogHost* FPrevious;
};

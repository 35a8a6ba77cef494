// A window the program raises by itself or for a client while the user
// types: a client's print dialog, a client's question, the character-set
// question of a file a second start hands over, a database read that ends,
// a database already open handed over again, a record a client shows, a
// client's ancestors or descendants chart, a client's record picker.
// Whether the user types in a record window of the database the window is
// about, of another database, in a note, or in another program (also after
// closing the program's window that had the keyboard last), and whether
// the last key before it held Ctrl or pasted, the window comes up without
// taking the keyboard: every key goes on where it is typed, the half-typed
// date "5 MAY 19" is never stored (as 2019), and "5 MAY 1960" is stored
// whole in the line typed in. The window system hands the keyboard over as
// a desktop's window manager does.
#include "AppOnTheBus.h"
#include "RecordWindowFields.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/ui/GetCharacterSet.h"
#include "charts/ui/RelativesController.h"
#include "index/ui/SelectRecordController.h"
#include "scripting/OutsideScripting.h"
#include "scripting/ScriptStatusTexts.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "app/ui/QtCharacterSetQuestion.h"
#include "cells/EditDateCell.h"
#include "cells/ui/HTMLTextView.h"
#include "cells/ui/PaneScroller.h"
#include "foundation/MainThreadHold.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"
#include "support/Scene.h"
#include "support/WindowManagerFocus.h"
#include "support/WindowSystemInput.h"

// A namespace of its own: the folder's tests are built as one unit.
namespace kl::windows_raised_over_typing {
namespace {

namespace fs = std::filesystem;
namespace ws = test::window_system;

constexpr int kCallMilliseconds = 60000;
constexpr const char* kClient = "windows-raised-over-typing-client";

enum class Raised {
    ClientPrintDialog,
    ClientQuestion,
    CharacterSetOfAFileHandedOver,
    ReadEnding,
    DatabaseAlreadyOpenHandedOver,
    ClientShowsARecord,
    ClientAncestorsChart,
    ClientDescendantsChart,
    ClientRecordPicker,
};
// In another program after a window: the user looked at a record window of
// the program and closed it, and the window manager gave the keyboard back
// to the program the user came from.
enum class Where { ThisDatabase, OtherDatabase, Note, AnotherProgram, AnotherProgramAfterAWindowClosed };
// The last key before the window comes up: a plain one, one with Ctrl
// (the "18" typed taken back with Ctrl+Backspace), or a paste.
enum class LastKey { Plain, Ctrl, Paste };

struct RaisedCase {
    Raised raised;
    Where where;
    LastKey last;
};

std::string nameOf(const RaisedCase& c) {
    const char* raised[] = {"ClientPrintDialog",    "ClientQuestion",         "CharacterSetOfAFileHandedOver",
                            "ReadEnding",           "DatabaseAlreadyOpenHandedOver", "ClientShowsARecord",
                            "ClientAncestorsChart", "ClientDescendantsChart", "ClientRecordPicker"};
    const char* where[] = {"InThisDatabase", "InAnotherDatabase", "InANote", "InAnotherProgram",
                           "InAnotherProgramAfterAWindowClosed"};
    const char* last[] = {"", "AfterACtrlKey", "AfterAPaste"};
    return std::string(raised[int(c.raised)]) + where[int(c.where)] + last[int(c.last)];
}

void PrintTo(const RaisedCase& c, std::ostream* out) { *out << nameOf(c); }

QDBusMessage command(const std::string& path, const char* name, const QVariantMap& given) {
    QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, QString::fromStdString(path),
                                                      KinloreScriptingDBus::kObjectInterface, "Command");
    QVariantMap arguments;
    for (auto it = given.constBegin(); it != given.constEnd(); ++it)
        arguments.insert(it.key(), QVariant::fromValue(QDBusVariant(it.value())));
    call << QString::fromLatin1(name) << arguments;
    return call;
}

std::string birthDate(GEDCOMDocument& in) {
    auto person = in.gedcomModel().recordWithID("@I1@");
    auto birth = person ? person->findChild("BIRT", false) : nullptr;
    auto date = birth ? birth->findChild("DATE", false) : nullptr;
    return date ? std::string(date->contents()) : std::string("(none)");
}

std::string noteText(GEDCOMDocument& in) {
    auto note = std::dynamic_pointer_cast<NOTERecord>(in.gedcomModel().recordWithID("@N1@"));
    return note ? note->notesText() : std::string("(none)");
}

// The sample open with its record windows, a client on the bus, and the
// program's character-set question.
class RaisedOverTyping : public test::RecordWindowsOnTheBus {
protected:
    void SetUp() override {
        RecordWindowsOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        application->docController().setCharacterSetQuestion(&characterSets);
        // Each record in a window of its own.
        UserDefaults::standard().setObject(Value(false), "Reuse Windows");
        defaults->setObject(Value(false), "Reuse Windows");
        // Its bus path while it is the only one open.
        QDBusPendingCall first = client().asyncCall(
            QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                           KinloreScriptingDBus::kApplicationInterface, "DocumentAt")
            << qlonglong(0));
        ASSERT_TRUE(test::spinUntil([&] { return first.isFinished(); }));
        ASSERT_FALSE(first.reply().arguments().isEmpty());
        documentPath = first.reply().arguments().front().value<QDBusObjectPath>().path().toStdString();
    }
    void TearDown() override {
        windowManager.reset();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
        if (pending) test::spinUntil([this] { return pending->isFinished(); });
        pending.reset();
        for (GEDCOMDocument* left : application->docController().documents())
            if (left != document) {
                left->updateChangeCount(GEDCOMDocument::Change::Cleared);
                test::closed(application->docController(), *left);
            }
        QDBusConnection::disconnectFromBus(kClient);
        RecordWindowsOnTheBus::TearDown();
    }
    static QDBusConnection client() { return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kClient); }

    // A copy of the sample database as `name`.
    fs::path copyOfTheSample(const std::string& name) {
        const fs::path copy = root() / (name + ".gedpkg");
        fs::copy(root() / "Brennow.gedpkg", copy, fs::copy_options::recursive);
        return copy;
    }
    GEDCOMDocument* openCopy(const std::string& name) {
        std::string error;
        GEDCOMDocument* opened = test::openedDocument(application->docController(), copyOfTheSample(name), &error);
        EXPECT_NE(opened, nullptr) << error;
        return opened;
    }
    BrowserController* recordWindow(GEDCOMDocument& of, const std::string& id) {
        auto* index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(of));
        return index ? test::openRecordWindow(*index, of, id) : nullptr;
    }

    // The first person's record window of the sample, active, and the line
    // of its birth date (a value stored rebuilds the pane, and the field
    // with it).
    void openBirthDate(BrowserController*& person, QPointer<QLineEdit>& date) {
        person = recordWindow(*document, "@I1@");
        ASSERT_NE(person, nullptr);
        date = test::lineUnder<EditDateCell>(*person, "BIRT");
        ASSERT_FALSE(date.isNull());
    }

    // The window the program raised, once it is up; nullptr before.
    QWidget* raisedWindow(Raised raised) const {
        DocController& documents = application->docController();
        const auto is = [&](QWidget* window) -> bool {
            switch (raised) {
            case Raised::ClientPrintDialog: return qobject_cast<QPrintDialog*>(window);
            case Raised::ClientQuestion: {
                auto* box = qobject_cast<QMessageBox*>(window);
                return box && box->informativeText() == "Go on?";
            }
            case Raised::CharacterSetOfAFileHandedOver: return qobject_cast<GetCharacterSet*>(window);
            case Raised::ReadEnding:
                for (GEDCOMDocument* open : documents.documents())
                    if (open != document && open != other && documents.windowForDocument(*open) == window) return true;
                return false;
            case Raised::DatabaseAlreadyOpenHandedOver:
                return handedOverAgain && documents.windowForDocument(*other) == window;
            case Raised::ClientShowsARecord: {
                auto* browser = qobject_cast<BrowserController*>(window);
                return browser && browser->theRecord() && browser->theRecord()->grecordID() == "@I2@";
            }
            case Raised::ClientAncestorsChart: return dynamic_cast<AncestorController*>(window);
            case Raised::ClientDescendantsChart: return dynamic_cast<DescendantController*>(window);
            case Raised::ClientRecordPicker: return qobject_cast<SelectRecordController*>(window);
            }
            return false;
        };
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && is(window)) return window;
        return nullptr;
    }

    QtCharacterSetQuestion characterSets;
    std::string documentPath;
    GEDCOMDocument* other = nullptr;
    bool handedOverAgain = false;
    std::optional<QDBusPendingCall> pending;
    std::unique_ptr<test::WindowManagerFocus> windowManager;
};

class WindowsRaisedOverTyping : public RaisedOverTyping, public ::testing::WithParamInterface<RaisedCase> {};

// The user clicks into the birth date of a person's record window (or the
// end of a note), types "5 MAY 19" (or "5 MAY 18" and takes the 18 back with
// Ctrl+Backspace, or pastes "5 MAY 19"); the window comes up; the user types
// on "60" (or "1960") and Tab.
TEST_P(WindowsRaisedOverTyping, EveryKeyGoesWhereItIsTypedAndTheDateIsStoredWhole) {
    const RaisedCase c = GetParam();
    GEDCOMDocument& first = *document;
    other = openCopy("Other");
    ASSERT_NE(other, nullptr);
    const std::string firstBirth = birthDate(first);
    const std::string firstNote = noteText(first);
    const std::string otherBirth = birthDate(*other);

    // Where the user types, and what shows what they typed.
    QWidget* typedIn = nullptr;
    QWidget* field = nullptr;
    switch (c.where) {
    case Where::ThisDatabase:
    case Where::AnotherProgram:
    case Where::AnotherProgramAfterAWindowClosed:
    case Where::OtherDatabase: {
        BrowserController* person = recordWindow(c.where == Where::OtherDatabase ? *other : first, "@I1@");
        ASSERT_NE(person, nullptr);
        typedIn = person;
        field = test::lineUnder<EditDateCell>(*person, "BIRT");
        break;
    }
    case Where::Note: {
        BrowserController* note = recordWindow(first, "@N1@");
        ASSERT_NE(note, nullptr);
        typedIn = note;
        field = note->textPaneScroller()->textPane();
        break;
    }
    }
    ASSERT_NE(field, nullptr);
    // The window the user looks at and closes before going back to the
    // other program.
    QPointer<QWidget> closing;
    if (c.where == Where::AnotherProgramAfterAWindowClosed) {
        closing = recordWindow(first, "@I3@");
        ASSERT_FALSE(closing.isNull());
    }
    const fs::path handedOver = c.raised == Raised::ReadEnding                      ? copyOfTheSample("Third")
                                : c.raised == Raised::DatabaseAlreadyOpenHandedOver ? root() / "Other.gedpkg"
                                                                                    : root() / "Odd.ged";
    std::ofstream(root() / "Odd.ged") << "0 HEAD\n1 CHAR ZORKISH\n0 @I1@ INDI\n1 NAME J\351r\364me /Odd/\n0 TRLR\n";
    QApplication::clipboard()->setText("5 MAY 19");
    windowManager = std::make_unique<test::WindowManagerFocus>();

    const bool note = c.where == Where::Note;
    const bool elsewhere = c.where == Where::AnotherProgram || c.where == Where::AnotherProgramAfterAWindowClosed;
    const auto toRecord = [&](const std::string& id, const char* name) {
        pending.emplace(client().asyncCall(
            command(documentPath + "/records/" + OutsideScripting::escapeID(id), name, {}), kCallMilliseconds));
    };
    const QString rest = c.last == LastKey::Ctrl ? "1960" : "60";
    QPointer<QWidget> raised;
    test::Scene scene;
    scene
        .then([&] {
            if (elsewhere) {
                QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
                    nullptr, Qt::ActiveWindowFocusReason);
                return;
            }
            ws::click(*field);
        })
        // From there the user goes to the record window, and closes it by
        // its close box.
        .then([&] {
            if (closing) ws::activate(*closing);
        })
        .then(
            [&] {
                if (closing)
                    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                        closing->windowHandle());
            },
            [&] { return !closing || closing->isActiveWindow(); })
        .then(
            [&] {
                // In the note, after its last word.
                ws::pressAt(nullptr, note ? Qt::Key_End : Qt::Key_A, Qt::ControlModifier);
                if (note) ws::typeAt(nullptr, " ");
                switch (c.last) {
                case LastKey::Plain: ws::typeAt(nullptr, "5 MAY 19"); break;
                case LastKey::Ctrl:
                    ws::typeAt(nullptr, "5 MAY 18");
                    ws::pressAt(nullptr, Qt::Key_Backspace, Qt::ControlModifier);
                    break;
                case LastKey::Paste: ws::pressAt(nullptr, Qt::Key_V, Qt::ControlModifier); break;
                }
            },
            [&] {
                if (closing && closing->isVisible()) return false;
                return elsewhere ? QApplication::activeWindow() == nullptr : field->hasFocus();
            })
        .then(
            [&] {
                switch (c.raised) {
                case Raised::ClientPrintDialog:
                    pending.emplace(client().asyncCall(
                        command(documentPath, "handlePrintScriptCommand", {{"ShowPrintDialog", true}}),
                        kCallMilliseconds));
                    break;
                case Raised::ClientQuestion:
                    pending.emplace(client().asyncCall(
                        command(KinloreScriptingDBus::kPath, "scriptUserOptionScriptCommand",
                                {{"title", "Tidy"}, {"message", "Go on?"}, {"buttons", QStringList{"Yes", "No"}}}),
                        kCallMilliseconds));
                    break;
                case Raised::CharacterSetOfAFileHandedOver:
                case Raised::ReadEnding:
                    // As a second start hands its files over: from the event loop.
                    QTimer::singleShot(0, application.get(), [&] { application->openFiles({handedOver}); });
                    break;
                case Raised::DatabaseAlreadyOpenHandedOver:
                    QTimer::singleShot(0, application.get(), [&] {
                        application->docController().openDocuments({handedOver}, [&] { handedOverAgain = true; });
                    });
                    break;
                case Raised::ClientShowsARecord: toRecord("@I2@", "scriptShowBrowser"); break;
                case Raised::ClientAncestorsChart: toRecord("@I1@", "handleShowAncestorsScriptCommand"); break;
                case Raised::ClientDescendantsChart: toRecord("@I1@", "handleShowDescendantsScriptCommand"); break;
                case Raised::ClientRecordPicker:
                    pending.emplace(client().asyncCall(
                        command(documentPath, "handleChooseOneRecordCommand", {{"oneType", "INDI"}}),
                        kCallMilliseconds));
                    break;
                }
            },
            [&] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; })
        // What is typed meanwhile waits for a note's typing to be stored.
        .then([&] { raised = raisedWindow(c.raised); },
              [&] { return raisedWindow(c.raised) || MainThreadHold::clientsWaitingCount() > 0; })
        .then([&] {
            ws::typeAt(nullptr, rest);
            ws::pressAt(nullptr, Qt::Key_Tab);
        })
        .then([&] { raised = raisedWindow(c.raised); },
              [&] { return QWindowSystemInterface::windowSystemEventsQueued() == 0 && raisedWindow(c.raised); })
        // What the keys set off is done.
        .then([] {}, [] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; })
        .then([&] {
            switch (c.where) {
            case Where::ThisDatabase: EXPECT_EQ(birthDate(first), "5 MAY 1960"); break;
            case Where::OtherDatabase: EXPECT_EQ(birthDate(*other), "5 MAY 1960"); break;
            case Where::Note: EXPECT_EQ(noteText(first), firstNote + " 5 MAY 1960"); break;
            case Where::AnotherProgram:
            case Where::AnotherProgramAfterAWindowClosed: break;
            }
            if (c.where != Where::ThisDatabase) {
                EXPECT_EQ(birthDate(first), firstBirth) << "stored elsewhere";
            }
            if (c.where != Where::OtherDatabase) {
                EXPECT_EQ(birthDate(*other), otherBirth) << "stored elsewhere";
            }
            if (c.where != Where::Note) {
                EXPECT_EQ(noteText(first), firstNote) << "stored elsewhere";
            }
            EXPECT_EQ(QApplication::activeWindow(), elsewhere ? nullptr : typedIn)
                << "the keyboard left the window the user types in";
            ASSERT_FALSE(raised.isNull());
            EXPECT_TRUE(raised->isVisible()) << "the window raised is there to go to";
            EXPECT_FALSE(raised->isActiveWindow()) << "the window raised took the keyboard";
            // The user goes to it, and it takes the keyboard.
            ws::activate(*raised);
        })
        // There the user answers it: a question by its button, a dialog by Cancel.
        .then(
            [&] {
                if (auto* box = qobject_cast<QMessageBox*>(raised.data()); box && !box->buttons().isEmpty())
                    box->buttons().front()->click();
                else if (auto* dialog = qobject_cast<QDialog*>(raised.data()))
                    dialog->reject();
            },
            [&] { return raised.isNull() || raised->isActiveWindow(); });
    // A dialog whose loop the scene runs in goes, so that a scene stuck on
    // a step ends.
    ASSERT_TRUE(scene.play([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    }));
    if (pending) {
        ASSERT_TRUE(test::spinUntil([this] { return pending->isFinished(); }));
        EXPECT_FALSE(pending->isError()) << pending->error().message().toStdString();
    }
    // A file whose character set nobody named is not read, and the read says so.
    if (c.raised == Raised::CharacterSetOfAFileHandedOver) {
        QMessageBox* told = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) told = box;
            return told != nullptr;
        }));
        told->close();
    }
}

// What takes the keyboard from the field where a desktop gives it away
// regardless (a window the program raises, as a modal one is; another
// program's window).
enum class Takes { ClientPrintDialog, ClientQuestion, CharacterSetOfAFileHandedOver, AnotherProgram };

class KeyboardTakenFromTheField : public RaisedOverTyping, public ::testing::WithParamInterface<Takes> {};

// The user types "5 MAY 19" into a person's birth date; a window takes
// the keyboard. The date is not stored as it stands (5 MAY 2019) and stays in
// its field as typed; back, the user types on "60" and Tab, and the whole
// date is stored.
TEST_P(KeyboardTakenFromTheField, TheHalfTypedDateWaitsAsTypedForTheUsersReturn) {
    const Takes takes = GetParam();
    GEDCOMDocument& first = *document;
    const std::string before = birthDate(first);
    BrowserController* person = nullptr;
    QPointer<QLineEdit> date;
    ASSERT_NO_FATAL_FAILURE(openBirthDate(person, date));
    const fs::path odd = root() / "Odd.ged";
    std::ofstream(odd) << "0 HEAD\n1 CHAR ZORKISH\n0 @I1@ INDI\n1 NAME J\351r\364me /Odd/\n0 TRLR\n";
    const Raised raised = takes == Takes::ClientPrintDialog ? Raised::ClientPrintDialog
                          : takes == Takes::ClientQuestion  ? Raised::ClientQuestion
                                                            : Raised::CharacterSetOfAFileHandedOver;
    QPointer<QWidget> up;
    test::Scene scene;
    scene.then([&] { ws::click(*date); })
        .then(
            [&] {
                ws::pressAt(nullptr, Qt::Key_A, Qt::ControlModifier);
                ws::typeAt(nullptr, "5 MAY 19");
            },
            [&] { return date->hasFocus(); })
        .then(
            [&] {
                switch (takes) {
                case Takes::ClientPrintDialog:
                    pending.emplace(client().asyncCall(
                        command(documentPath, "handlePrintScriptCommand", {{"ShowPrintDialog", true}}),
                        kCallMilliseconds));
                    break;
                case Takes::ClientQuestion:
                    pending.emplace(client().asyncCall(
                        command(KinloreScriptingDBus::kPath, "scriptUserOptionScriptCommand",
                                {{"title", "Tidy"}, {"message", "Go on?"}, {"buttons", QStringList{"Yes", "No"}}}),
                        kCallMilliseconds));
                    break;
                case Takes::CharacterSetOfAFileHandedOver:
                    QTimer::singleShot(0, application.get(), [&] { application->openFiles({odd}); });
                    break;
                case Takes::AnotherProgram:
                    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
                        nullptr, Qt::ActiveWindowFocusReason);
                    break;
                }
            },
            [&] {
                return QWindowSystemInterface::windowSystemEventsQueued() == 0 &&
                       (date.isNull() || date->text() == "5 MAY 19");
            })
        .then(
            [&] {
                up = takes == Takes::AnotherProgram ? nullptr : raisedWindow(raised);
                EXPECT_EQ(birthDate(first), before) << "stored as it stood when the keyboard went";
                EXPECT_FALSE(date.isNull()) << "the field went with the pane";
                if (date) {
                    EXPECT_EQ(date->text(), "5 MAY 19");
                }
                if (auto* box = qobject_cast<QMessageBox*>(up.data()); box && !box->buttons().isEmpty())
                    box->buttons().front()->click();
                else if (auto* dialog = qobject_cast<QDialog*>(up.data()))
                    dialog->reject();
            },
            [&] {
                if (takes == Takes::AnotherProgram) return QApplication::activeWindow() == nullptr;
                QWidget* shown = raisedWindow(raised);
                return shown && shown->isActiveWindow();
            })
        // A file whose character set nobody named is not read, and the read says so.
        .then(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) box->close();
            },
            [&] {
                if (takes != Takes::CharacterSetOfAFileHandedOver) return true;
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(window) && window->isVisible()) return true;
                return false;
            })
        .then([&] { ws::activate(*person); }, [&] { return !QApplication::activeModalWidget(); })
        .then(
            [&] {
                ASSERT_FALSE(date.isNull()) << "the field went with the pane";
                EXPECT_EQ(date->text(), "5 MAY 19") << "the typing did not wait for the user";
                ws::typeAt(nullptr, "60");
                ws::pressAt(nullptr, Qt::Key_Tab);
            },
            [&] { return person->isActiveWindow() && QWindowSystemInterface::windowSystemEventsQueued() == 0; })
        .then([] {}, [] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; });
    ASSERT_TRUE(scene.play([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    }));
    // A field gone has nothing more to store.
    test::spinUntil([&] { return date.isNull() || birthDate(first) == "5 MAY 1960"; });
    EXPECT_EQ(birthDate(first), "5 MAY 1960");
    if (pending) {
        ASSERT_TRUE(test::spinUntil([this] { return pending->isFinished(); }));
        EXPECT_FALSE(pending->isError()) << pending->error().message().toStdString();
    }
}

std::string takerName(const ::testing::TestParamInfo<Takes>& info) {
    const char* names[] = {"ClientPrintDialog", "ClientQuestion", "CharacterSetOfAFileHandedOver", "AnotherProgram"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachWindow, KeyboardTakenFromTheField,
                         ::testing::Values(Takes::ClientPrintDialog, Takes::ClientQuestion,
                                           Takes::CharacterSetOfAFileHandedOver, Takes::AnotherProgram),
                         takerName);

// The user types a date; meanwhile a client runs a script that closes the
// database. Closed then, the half-typed date would be stored (as 2019) and
// asked about with the keyboard, or dropped with the window, and the keys
// typed on would go wherever the window manager hands the keyboard, another
// database's field too. The client's run stores nothing of the typing as it
// starts; the close is refused, the script says why, and so does an alert
// that comes up without the keyboard, while the keys typed on go into the
// field; answered, it hands the keyboard back to the field as the user left
// it, the caret after the last key, and the typing goes on there.
TEST_F(RaisedOverTyping, AClientsCloseOfTheDatabaseTypedInIsRefusedAndTheTypingGoesOn) {
    GEDCOMDocument& first = *document;
    const std::string before = birthDate(first);
    BrowserController* person = nullptr;
    QPointer<QLineEdit> date;
    ASSERT_NO_FATAL_FAILURE(openBirthDate(person, date));
    // The script closes the database when the clipboard says so.
    QApplication::clipboard()->setText("wait");
    const fs::path script = root() / "Close.klscpt";
    std::ofstream(script) << "getobject doc, klapp.frontDocument\nrepeat\nreadpasteboard \"#t\"\n"
                             "ifstr #t == closenow\nbreak\nendif\nsleep 0.02\nendrepeat\ndoc.close\n";
    windowManager = std::make_unique<test::WindowManagerFocus>();
    AppleScriptActivePanel& panel = scripts->panel();
    const QString failed = QString::fromStdString(ScriptStatusTexts::errorMessage("Close"));
    QDBusMessage run = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                      KinloreScriptingDBus::kInterface, "RunScript");
    run << QString::fromStdString(script.string());
    QPointer<QMessageBox> refusal;
    const auto refusalUp = [&refusal] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) refusal = box;
        return !refusal.isNull();
    };
    test::Scene scene;
    scene.then([&] { ws::activate(*person); }, [] { return true; })
        .then([&] { ws::click(*date); }, [&] { return person->isActiveWindow(); })
        .then(
            [&] {
                ws::pressAt(nullptr, Qt::Key_A, Qt::ControlModifier);
                ws::typeAt(nullptr, "5 MAY 19");
            },
            [&] { return date->hasFocus(); })
        .then([&] { pending.emplace(client().asyncCall(run, kCallMilliseconds)); },
              [&] { return QWindowSystemInterface::windowSystemEventsQueued() == 0 && date->text() == "5 MAY 19"; })
        .then(
            [&] {
                EXPECT_EQ(birthDate(first), before) << "the client's run stored the half-typed date";
                EXPECT_TRUE(person->isActiveWindow()) << "the run's panel took the keyboard";
                QApplication::clipboard()->setText("closenow");
            },
            [&] { return pending->isFinished() && panel.isVisible(); })
        .then(
            [&] {
                const auto open = application->docController().documents();
                EXPECT_NE(std::find(open.begin(), open.end(), &first), open.end()) << "the database was closed";
                EXPECT_EQ(birthDate(first), before) << "stored half-typed";
                ASSERT_FALSE(date.isNull()) << "the field went";
                EXPECT_EQ(date->text(), "5 MAY 19");
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a question took the keyboard";
                EXPECT_TRUE(person->isActiveWindow()) << "the keyboard left the window typed in";
                EXPECT_NE(panel.outputText().indexOf("typing"), -1) << panel.outputText().toStdString();
                EXPECT_NE(refusal->text().indexOf("not closed"), -1) << refusal->text().toStdString();
                // The user types on, then goes to the alert and answers it.
                ws::typeAt(nullptr, "6");
            },
            [&] { return panel.statusText() == failed && refusalUp(); })
        .then([&] { ws::activate(*refusal); },
              [&] { return QWindowSystemInterface::windowSystemEventsQueued() == 0 && date->text() == "5 MAY 196"; })
        .then([&] { ws::pressAt(nullptr, Qt::Key_Return); }, [&] { return refusal && refusal->isActiveWindow(); })
        .then(
            [&] {
                EXPECT_EQ(date->text(), "5 MAY 196");
                ws::typeAt(nullptr, "0");
                ws::pressAt(nullptr, Qt::Key_Tab);
            },
            [&] { return !refusalUp() && person->isActiveWindow() && date->hasFocus(); })
        .then([] {}, [] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; });
    ASSERT_TRUE(scene.play([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) box->reject();
    }));
    EXPECT_TRUE(test::spinUntil([&] { return birthDate(first) == "5 MAY 1960"; })) << birthDate(first);
}

std::vector<RaisedCase> everyWindowAndPlace() {
    std::vector<RaisedCase> cases;
    for (Raised raised :
         {Raised::ClientPrintDialog, Raised::ClientQuestion, Raised::CharacterSetOfAFileHandedOver, Raised::ReadEnding,
          Raised::DatabaseAlreadyOpenHandedOver, Raised::ClientShowsARecord, Raised::ClientAncestorsChart,
          Raised::ClientDescendantsChart, Raised::ClientRecordPicker}) {
        for (Where where : {Where::ThisDatabase, Where::OtherDatabase, Where::Note})
            for (LastKey last : {LastKey::Plain, LastKey::Ctrl, LastKey::Paste}) cases.push_back({raised, where, last});
        // In another program the keys never reach this one, whichever they are.
        for (Where where : {Where::AnotherProgram, Where::AnotherProgramAfterAWindowClosed})
            cases.push_back({raised, where, LastKey::Plain});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachWindow, WindowsRaisedOverTyping, ::testing::ValuesIn(everyWindowAndPlace()),
                         [](const ::testing::TestParamInfo<RaisedCase>& info) { return nameOf(info.param); });

}  // namespace
}  // namespace kl::windows_raised_over_typing

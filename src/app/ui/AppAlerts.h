#pragma once
// AppAlerts: the application's standard alerts and its appearance test, the
// one place where the program speaks to the user in a message box. An OK
// alert given a window shows as a sheet on it (window-modal, deleted when
// it closes); without a window it runs application-modal. The run variants
// always run application-modal and answer 1000, 1001 or 1002 by the
// position of the pressed button among the titles given (closed without a
// button: the escape button's answer, else AlertButtons::unanswered).
//
// Thread: main thread.
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AlertButtons.h"

class QDialog;
class QMessageBox;
class QPushButton;

namespace kl {

class AppAlerts {
public:
    using Title = std::optional<std::string>;

    static void simpleOKAlert(const std::string& message, const Title& informative, QWidget* window,
                              AlertButtons::Style style);
    static void criticalAlert(const std::string& message, const Title& informative, QWidget* window);
    static void infoAlert(const std::string& message, const Title& informative, QWidget* window);
    static int runCriticalAlert(const std::string& message, const Title& informative, const Title& def,
                                const Title& alt = std::nullopt, const Title& other = std::nullopt);
    static int runInfoAlert(const std::string& message, const Title& informative, const Title& def,
                            const Title& alt = std::nullopt, const Title& other = std::nullopt);
    static int runAlert(AlertButtons::Style style, const std::string& message, const Title& informative,
                        const AlertButtons& buttons);
    // The same for a script's question, where only the person answers:
    // the button pressed (by its key too, or by the window's close button
    // where the alert has a Cancel); nullopt when nobody pressed one (the
    // program closed the alert, or ended). `up` is handed the alert just
    // before it shows, to take it down when it must. Nobody at the
    // program waits for it: it runs by execUnasked's rule.
    static std::optional<int> runAlertOrClose(AlertButtons::Style style, const std::string& message,
                                              const Title& informative, const AlertButtons& buttons,
                                              const std::function<void(QDialog&)>& up = {});
    // The same buttons as a sheet on the window: returns at once, and hands
    // the answer to `done` when the user has pressed a button (a question
    // such as Save / Don't Save / Cancel before a document window closes).
    static void beginAlertSheet(QWidget* window, AlertButtons::Style style, const std::string& message,
                                const Title& informative, const AlertButtons& buttons,
                                std::function<void(int response)> done);

    // What comes up by itself at the end of work the user started earlier
    // (a database read, a revert, a merge, a consolidation, an export, a
    // save that failed), or for a client or a script, comes up without
    // taking the keyboard from where the user is: a field of another
    // window of the program that takes typing, a question, a menu, or
    // another program. Where that is, is what the window system says has
    // the keyboard now, whatever keys the user pressed last. There the
    // keys go on where they are typed; the window is shown without being
    // activated and marked for the user, and takes the keyboard when the
    // user goes to it. When the user waits for it, it comes up in front
    // with the keyboard as usual. `own` is the window it comes up for (its
    // parent, or the window it takes the place of): the user there waits
    // for it.
    static bool keyboardElsewhere(const QWidget* own);
    // Shows `window` by that rule, `elsewhere` as keyboardElsewhere
    // answered for it; `show` shows it (the window's show() when none).
    static void showUnasked(QWidget& window, bool elsewhere, const std::function<void()>& show = {});
    // Brings forward a window shown for a client, a script or a second
    // start (a record, a chart, a database already open) by that rule.
    static void bringForwardUnasked(QWidget& window);
    // Opens `box` as a sheet on `window` by that rule: where the user is
    // elsewhere it holds no modality, for the window system gives every
    // modal window the keyboard as it maps.
    static void openSheetUnasked(QDialog& box, const QWidget& window);
    // Runs `dialog` to its end as exec() does and answers its result, for
    // a dialog nobody at the program waits for (a client's print dialog, a
    // client's or a script's question, the character set of a file handed
    // over): by that rule. Where the user is elsewhere it holds no
    // modality, so that it takes no keyboard (a modal window is given the
    // keyboard as it maps) and blocks none of the windows the user types
    // in; an end of the program ends it as it ends a modal one.
    static int execUnasked(QDialog& dialog);

    // Whether the application shows a dark appearance: its palette's window
    // colour is darker than its text.
    static bool isDarkMode();
    // Set while a question is asked over what the user types (the
    // autosave's): a field whose window loses the focus to it keeps its
    // typing instead of committing it.
    static bool& askingOverTyping();
    // For the length of a scope, what comes up (a question, a panel, an
    // alert) comes up over the user's typing without ending it: the field
    // typed in keeps its text uncommitted, and gets the keyboard back as
    // it was once the scope ends, its window in front again, the caret and
    // the selection where they were.
    class OverTyping {
    public:
        OverTyping();
        ~OverTyping();
        OverTyping(const OverTyping&) = delete;
        OverTyping& operator=(const OverTyping&) = delete;

    private:
        bool outer_;
        QPointer<QWidget> window_;
        QPointer<QWidget> field_;
        std::optional<std::array<long, 3>> selection_;
        std::string text_;
    };

private:
    static std::vector<QPushButton*> addButtons(QMessageBox& box, const AlertButtons& buttons);
    static int response(QMessageBox& box, const std::vector<QPushButton*>& added, const AlertButtons& buttons);
    static QMessageBox* makeBox(AlertButtons::Style style, const std::string& message, const Title& informative,
                                QWidget* parent);
};

}  // namespace kl

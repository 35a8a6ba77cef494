#pragma once
// What a web page of a window shows, read from the engine: a page loads
// after its window is built, so the text is waited for until it holds what
// the test looks for (or the wait gives up and the test sees what is
// there).
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <optional>

#include "app/ui/UiTestSupport.h"

namespace kl::test {

// What a script answers in the program's own world ("<no answer>" when
// nothing comes).
inline QString runPageScript(QWebEngineView& view, const QString& script) {
    auto answer = std::make_shared<std::optional<QVariant>>();
    view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                               [answer](const QVariant& value) { *answer = value; });
    processUntil([&] { return answer->has_value(); });
    return answer->has_value() ? (*answer)->toString() : QStringLiteral("<no answer>");
}

// The page's text once it holds `wanted` (any text when empty).
inline QString webPageText(QWebEngineView& view, const QString& wanted = {}) {
    QString shown;
    processUntil([&] {
        shown = runPageScript(view, "document.body ? document.body.innerText : ''");
        return wanted.isEmpty() ? !shown.trimmed().isEmpty() : shown.contains(wanted);
    });
    return shown;
}

}  // namespace kl::test

#pragma once
// Kinlore II with its scripts host, as the program puts them together
// before it launches.
#include <memory>
#include <string>
#include <vector>

#include "app/ui/KinloreApplication.h"
#include "foundation/UserDefaults.h"
#include "scripting/ui/ScriptsDesktop.h"

namespace kl::test {

// Not launched yet: the alerts and notices the program would show go to
// *told (nowhere when it is null), so that no test waits on a box nobody
// answers.
inline void makeAppWithScripts(UserDefaults& defaults, std::unique_ptr<KinloreApplication>& application,
                               std::shared_ptr<ScriptsDesktop>& scripts, std::vector<std::string>* told) {
    application = std::make_unique<KinloreApplication>(defaults);
    auto present = [told](const std::string& message, const std::string&) {
        if (told) told->push_back(message);
    };
    application->setAlertPresenter(present);
    application->setInfoPresenter(present);
    scripts = std::make_shared<ScriptsDesktop>(defaults);
    application->setScriptsHost(scripts);
}

}  // namespace kl::test

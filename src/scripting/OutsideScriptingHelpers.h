#pragma once
// The helpers that the OutsideScripting sources share: the caller's side of
// the attribute protocol, plain values and class names for replies, the
// wait on the main thread and the reading of text arguments. Private to
// those sources.
//
// Thread: any; onMain waits for the main thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/MainThread.h"
#include "foundation/Value.h"
#include "model/ISScripting.h"
#include "model/ScriptReply.h"
#include "script/ISNoneType.h"

namespace kl::outside {

// A list an attribute getter made for the caller: its items, unwrapped
// again before they travel.
class ListHolder : public Object {
public:
    explicit ListHolder(Array items) : items(std::move(items)) {}
    Array items;
};

// The caller's side of the attribute protocol: it makes plain lists, has
// no named objects but None and keeps the refusal a setter reports.
class BusSender : public ISInterpreter {
public:
    std::shared_ptr<Object> scriptObject(const std::string& name) override {
        return name == "None" ? ISNoneType::none() : nullptr;
    }
    void setReturnValue(Value value) override { returned = std::move(value); }
    Value returnValue() override { return returned; }
    void returnError(const std::string& message) override {
        if (!error) error = message;
    }
    std::shared_ptr<Object> makeList(Array items) override { return std::make_shared<ListHolder>(std::move(items)); }

    Value returned;
    std::optional<std::string> error;
};

// An object attribute as a plain value: lists as arrays, None as null.
Value plainValue(const std::shared_ptr<Object>& object);

// The class name a refusal gives the object ("INDIRecord", "document").
std::string className(const std::shared_ptr<Object>& object);

// Runs the work on the main thread, where the windows, the undo steps and
// the application's dialogs live, and waits for it.
template <class Work>
auto onMain(Work&& work) -> decltype(work()) {
    decltype(work()) result{};
    Dispatcher::current().postAndWait([&] { result = work(); });
    return result;
}

inline ScriptReply failure(std::string text, int number = ScriptReply::kErrorNumber) {
    return ScriptReply::failure(std::move(text), number);
}

// A text argument; nullopt when missing, and the first refusal kept when
// it is of another kind.
std::optional<std::string> optionalText(const Dictionary& arguments, std::string_view key, std::string* refusal);

}  // namespace kl::outside

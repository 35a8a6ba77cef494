/*
 * Keeps one state shared by the whole program: the question of the command being served, the
 * dialogs on the screen and the clients that have left. A command names its question through
 * Asking, and a dialog claims it with take and holds a Shown while it is up. The outcome is
 * written back into the Question, which is held by pointer or reference and so must outlive both.
 */
#include "scripting/ClientQuestions.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kl {

namespace {

struct State {
    ClientQuestions::Question* asking = nullptr;
    std::vector<ClientQuestions::Shown*> shown;
    std::vector<std::string> left;
};

State& state() {
    static State questions;
    return questions;
}

}  // namespace

ClientQuestions::Asking::Asking(Question& question) : outer_(state().asking) { state().asking = &question; }

// Puts back what was found, so a command served inside another's event loop leaves the outer
// question as it was, or null if that was already taken.
ClientQuestions::Asking::~Asking() { state().asking = outer_; }

ClientQuestions::Question* ClientQuestions::take() {
    Question* question = std::exchange(state().asking, nullptr);
    if (question) question->asked = true;
    return question;
}

bool ClientQuestions::mayAsk(Question& question) {
    const auto& left = state().left;
    if (std::find(left.begin(), left.end(), question.client) != left.end()) {
        question.why = kCallerLeft;
        return false;
    }
    if (question.deadline && Clock::now() >= *question.deadline) {
        question.why = kTimeUp;
        return false;
    }
    return true;
}

ClientQuestions::Shown::Shown(Question& question, std::function<void()> takeDown)
    : question_(question), takeDown_(std::move(takeDown)) {
    state().shown.push_back(this);
}

ClientQuestions::Shown::~Shown() { std::erase(state().shown, this); }

void ClientQuestions::Shown::withdraw(const char* why) {
    if (withdrawn_) return;
    withdrawn_ = true;
    question_.why = why;
    if (takeDown_) takeDown_();
}

// An answer that comes after withdraw does not count, and the reason withdraw gave is kept.
void ClientQuestions::Shown::close(bool byPerson) {
    question_.answered = byPerson && !withdrawn_;
    if (!question_.answered && question_.why.empty()) question_.why = kClosed;
}

void ClientQuestions::clientLeft(const std::string& client) {
    auto& left = state().left;
    if (std::find(left.begin(), left.end(), client) == left.end()) left.push_back(client);
    // Walks a copy, since a takeDown_ that ends its Shown erases it from the shared list.
    for (Shown* question : std::vector<Shown*>(state().shown))
        if (question->client() == client) question->withdraw(kCallerLeft);
}

void ClientQuestions::forget(const std::string& client) { std::erase(state().left, client); }

}  // namespace kl

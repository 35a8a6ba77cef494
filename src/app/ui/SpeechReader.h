#pragma once
// SpeechReader: Read to Me. Speaks a text with the desktop's default voice
// while a modal panel with a Stop button is up; for the length of the
// speech the output volume is raised to a minimum and then put back, when
// the desktop's mixer answers (without one it is left alone). With no
// speech engine the command beeps and tells why, once in a run.
//
// The voice is a small interface so that tests can speak without an
// engine; the program's is Qt's text-to-speech.
//
// Ownership: made for one reading. Thread: main thread.
#include <functional>
#include <memory>
#include <string>

#include "document/KLProgress.h"

class QWidget;

namespace kl {

class SpeechReader : public KLProgress {
public:
    class Voice {
    public:
        virtual ~Voice() = default;
        // Empty when the voice can speak, else why not.
        virtual std::string problem() = 0;
        virtual void say(const std::string& text) = 0;
        // Whether the speech has not ended yet (it counts as going on from
        // say() until the engine reports the end).
        virtual bool speaking() = 0;
        virtual void stop() = 0;
    };
    using VoiceMaker = std::function<std::unique_ptr<Voice>()>;
    // Tests replace the voice; nullptr restores the desktop's.
    static void setVoiceMaker(VoiceMaker maker);

    struct Outcome {
        bool spoke = false;
        bool volumeRaised = false;
    };
    // Speaks the text with the panel titled `title` over `parent`; returns
    // when the speech has ended or Stop was pressed. `beep` and `tell` are
    // the window's (tell runs at most once in a run).
    static Outcome readText(const std::string& text, double minVolume, const std::string& title, QWidget* parent,
                            const std::function<void()>& beep,
                            const std::function<void(const std::string& message, const std::string& information)>& tell);

    // KLProgress: the panel's questions while the voice speaks.
    double fractionDone() override { return 0.5; }
    std::optional<std::string> updateStatusField() override { return std::nullopt; }
    bool stillRunning() override;
    void cancelAction() override;

private:
    explicit SpeechReader(Voice& voice) : voice_(voice) {}
    Voice& voice_;
};

}  // namespace kl

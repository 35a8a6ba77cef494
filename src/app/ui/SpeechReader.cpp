/*
 * Reads a text aloud in one blocking call: readText() obtains a voice, raises the volume if
 * needed, starts the speech and runs a modal panel until the voice falls silent or is stopped. The
 * SpeechReader made there is only the link between the two: the panel's stillRunning() and
 * cancelAction() calls pass straight to the voice. Which voice that is depends on the maker set
 * through setVoiceMaker(), then on whether speech was compiled in.
 */
#include "app/ui/SpeechReader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#ifdef KL_HAVE_SPEECH
#include <QTextToSpeech>
#endif

#include "app/AppController.h"
#include "app/ui/ProgressController.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

#ifdef KL_HAVE_SPEECH
// Qt's text-to-speech: the engine says when a speech has ended by going back
// to Ready (or to Error).
class QtVoice : public SpeechReader::Voice {
public:
    QtVoice() {
        if (!QTextToSpeech::availableEngines().isEmpty()) speech_ = std::make_unique<QTextToSpeech>();
    }
    // Must come back empty before say(), speaking() or stop() is called, since those use speech_
    // without testing it.
    std::string problem() override {
        if (!speech_) return "No speech engine is installed (for example speech-dispatcher).";
        if (speech_->state() == QTextToSpeech::Error)
            return "The speech engine reports: " + speech_->errorString().toStdString();
        return {};
    }
    void say(const std::string& text) override {
        talking_ = true;
        asked_.start();
        // Connected before the engine is asked to speak, so that a state change during that call
        // is not missed. With speech_ as the context object, the connection ends when the engine
        // is destroyed.
        QObject::connect(speech_.get(), &QTextToSpeech::stateChanged, speech_.get(), [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking) started_ = true;
            if (state == QTextToSpeech::Ready || state == QTextToSpeech::Error) talking_ = false;
        });
        speech_->say(QString::fromStdString(text));
    }
    bool speaking() override {
        // An engine that never starts must not leave the panel up for good.
        if (!started_ && speech_->state() != QTextToSpeech::Speaking && asked_.elapsed() > startLimitMs) return false;
        return talking_ && speech_->state() != QTextToSpeech::Error;
    }
    void stop() override {
        speech_->stop();
        // Ends speaking() at once, without waiting for the engine to report Ready.
        talking_ = false;
    }

private:
    static constexpr qint64 startLimitMs = 10000;
    std::unique_ptr<QTextToSpeech> speech_;
    QElapsedTimer asked_;
    bool talking_ = false;
    bool started_ = false;
};
#else
// Without Qt's speech module there is nothing to speak with.
class NoVoice : public SpeechReader::Voice {
public:
    std::string problem() override { return "This program was built without speech."; }
    void say(const std::string&) override {}
    bool speaking() override { return false; }
    void stop() override {}
};
#endif

// One maker for the whole process, created at first use. An empty one makes makeVoice() fall back
// to the built-in voice.
SpeechReader::VoiceMaker& voiceMaker() {
    static SpeechReader::VoiceMaker maker;
    return maker;
}

std::unique_ptr<SpeechReader::Voice> makeVoice() {
    if (voiceMaker()) return voiceMaker()();
#ifdef KL_HAVE_SPEECH
    return std::make_unique<QtVoice>();
#else
    return std::make_unique<NoVoice>();
#endif
}

}  // namespace

void SpeechReader::setVoiceMaker(VoiceMaker maker) { voiceMaker() = std::move(maker); }

bool SpeechReader::stillRunning() { return voice_.speaking(); }

void SpeechReader::cancelAction() { voice_.stop(); }

SpeechReader::Outcome SpeechReader::readText(
    const std::string& text, double minVolume, const std::string& title, QWidget* parent,
    const std::function<void()>& beep,
    const std::function<void(const std::string& message, const std::string& information)>& tell) {
    Outcome outcome;
    std::unique_ptr<Voice> voice = makeVoice();
    if (const std::string problem = voice->problem(); !problem.empty()) {
        Logger::log("speech synthesizer failed to start");
        if (beep) beep();
        // Kept across calls: each failed reading beeps, but the explanation appears once. A call
        // without `tell` does not use it up.
        static bool told = false;
        if (!told && tell) {
            told = true;
            tell("Read to Me cannot speak.", problem);
        }
        return outcome;
    }
    // The volume is only touched when a mixer answers, so it can be put back.
    const bool mixer = AppController::hasVolume();
    const double before = mixer ? AppController::volume() : 0;
    // With a volume of 0.2 and a minimum of 0.5 the speech runs at 0.5 and 0.2 is set again
    // afterwards; at 0.7 nothing is changed.
    if (mixer && before < minVolume) {
        AppController::setVolume(minVolume);
        outcome.volumeRaised = true;
    }
    voice->say(text);
    outcome.spoke = true;
    SpeechReader reading(*voice);
    // A voice that has already finished gets no panel.
    if (reading.stillRunning()) {
        std::unique_ptr<ProgressController> panel = ProgressController::panelFor(reading, title, "", parent);
        panel->setWindowTitle(QString::fromStdString(title));
        panel->setCancelTitle("Stop");
        panel->runModalProgress(1.0 / 3);
        panel->close();
    }
    if (outcome.volumeRaised) AppController::setVolume(before);
    return outcome;
}

}  // namespace kl

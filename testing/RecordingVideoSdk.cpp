/*
 * Records each call to the video SDK and then forwards it to the inner SDK or answers from its own
 * fields. With an inner SDK, listeners are registered there directly, and this object listens too,
 * so that results get recorded. Without one, listeners are kept here and a test ends a video
 * through Finish.
 */
#include "testing/RecordingVideoSdk.h"

#include <algorithm>

namespace Skyhop::Testing {

RecordingVideoSdk::RecordingVideoSdk(std::shared_ptr<CallRecord> record,
                                     std::shared_ptr<Skyhop::IRewardedVideoSdk> inner)
    : mRecord(std::move(record)), mInner(std::move(inner)) {}

RecordingVideoSdk::~RecordingVideoSdk() {
    // mListening is set only after the inner SDK was used, so mInner is not null here. The inner
    // SDK holds a plain pointer to this object, which must be gone before the object is.
    if (mListening) mInner->RemoveListener(this);
}

bool RecordingVideoSdk::IsSupported() const {
    return mInner ? mInner->IsSupported() : supported;
}

bool RecordingVideoSdk::IsInitialized() const {
    return mInner ? mInner->IsInitialized() : mInitialized;
}

void RecordingVideoSdk::Initialize(const std::string& gameId, bool testMode) {
    mRecord->Add("video", "initialize " + gameId + (testMode ? " test" : ""));
    if (!mInner) {
        mInitialized = true;
        return;
    }
    mInner->Initialize(gameId, testMode);
    // Hears the results the game's own listener gets.
    if (!mListening) {
        mInner->AddListener(this);
        mListening = true;
    }
}

void RecordingVideoSdk::AddListener(Skyhop::IRewardedVideoListener* listener) {
    mRecord->Add("video", "listen");
    if (mInner)
        mInner->AddListener(listener);
    else
        mListeners.push_back(listener);
}

void RecordingVideoSdk::RemoveListener(Skyhop::IRewardedVideoListener* listener) {
    mRecord->Add("video", "unlisten");
    if (mInner)
        mInner->RemoveListener(listener);
    else
        std::erase(mListeners, listener);
}

bool RecordingVideoSdk::IsReady() const {
    const bool answer = mInner ? mInner->IsReady() : ready;
    // Each query adds an entry, so a game that polls readiness fills the record with these lines.
    mRecord->Add("video", answer ? "ready" : "not ready");
    return answer;
}

void RecordingVideoSdk::Show(const std::string& placementId) {
    mRecord->Add("video", "show");
    // The record line leaves out the placement; shown() gives it.
    mShown.push_back(placementId);
    if (mInner) mInner->Show(placementId);
}

void RecordingVideoSdk::Finish(Skyhop::ShowResult result, const std::string& placementId) {
    // Recorded before the listeners run, so the calls they make in response come after the result.
    mRecord->Add("video", ResultName(result));
    // A listener may leave while it is told.
    for (Skyhop::IRewardedVideoListener* l : std::vector(mListeners))
        l->OnRewardedVideoFinish(placementId, result);
}

void RecordingVideoSdk::OnRewardedVideoFinish(const std::string&, Skyhop::ShowResult result) {
    mRecord->Add("video", ResultName(result));
}

const char* RecordingVideoSdk::ResultName(Skyhop::ShowResult result) {
    switch (result) {
        case Skyhop::ShowResult::Failed:
            return "Failed";
        case Skyhop::ShowResult::Skipped:
            return "Skipped";
        case Skyhop::ShowResult::Finished:
            return "Finished";
    }
    // Reached for a value outside the three enumerators, such as one made by a cast.
    return "Unknown";
}

}  // namespace Skyhop::Testing

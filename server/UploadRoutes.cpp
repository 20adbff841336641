// The upload endpoint: a multipart form checked field by field, stored once in the review queue, and
// answered with the solver's verdict when it comes within the wait. Easy to get wrong: only half the
// worker pool may wait for verdicts at a time, or uploads of hard levels would leave no worker for others.
#include <chrono>
#include <iterator>

#include "engine/data/Json.h"
#include "server/ContentServer.h"
#include "server/HttpTypes.h"
#include "server/MultipartForm.h"
#include "server/TextUtils.h"
#include "server/UploadForm.h"

namespace Skyhop::Server {

namespace http = boost::beast::http;

// Works from the cheapest check to the dearest: rate, content type, form, fields, and only then
// the queue and the solver. Nothing is stored before CheckUpload passes, and every refusal goes
// through the same lambda, so it is logged in one form.
ContentServer::Answer ContentServer::PostUpload(const Request& req) {
    auto refuse = [&](int status, const std::string& reason) {
        if (mOptions.logUploads)
            LogLine("upload from " + req.address + " refused (" + std::to_string(status) +
                    "): " + OneLine(reason));
        return Refusal(static_cast<unsigned>(status), reason);
    };
    // Comes before the parsing, so a sender over the limit costs no work on the body.
    if (!mLimiter.Allow(req.address))
        return refuse(429, "too many uploads from this address; try again in a minute");
    const std::string contentType = req.Header(http::field::content_type);
    if (!StartsWithNoCase(contentType, "multipart/form-data"))
        return refuse(415, "the upload must be multipart/form-data");
    auto parts = ParseForm(req.message.body(), HeaderParameter(contentType, "boundary").value_or(""));
    if (!parts) return refuse(400, "the upload is not a well-formed multipart form");

    UploadForm form;
    struct Slot {
        const char* name;
        std::optional<std::string>* value;
    };
    const Slot slots[] = {{"map", &form.map},
                          {"fileName", &form.fileName},
                          {"nickName", &form.nickName},
                          {"levelName", &form.levelName},
                          {"description", &form.description},
                          {"folder", &form.folder}};
    // A field that was not sent stays nothing, and CheckUpload then names it in its refusal. A
    // repeated one is refused here, since there is no telling which value is meant. Parts with
    // other names are ignored.
    for (const Slot& slot : slots) {
        auto range = parts->equal_range(slot.name);
        if (range.first == range.second) continue;
        if (std::next(range.first) != range.second)
            return refuse(400, std::string("field \"") + slot.name + "\" is sent twice");
        *slot.value = range.first->second.content;
        if (std::string_view(slot.name) == "map") form.mapFileName = range.first->second.filename;
    }
    if (auto refusal = CheckUpload(form)) return refuse(refusal->status, refusal->reason);

    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    auto added = mQueue->Add(ToNewUpload(form, req.address), static_cast<std::int64_t>(now));
    // The log gets the store's own error; the sender gets only a general reason.
    if (!added) {
        LogLine("upload not stored: " + added.error());
        return refuse(503, "the review queue is unavailable; try again later");
    }
    const std::int64_t id = added.value().id;
    std::optional<UploadVerdict> verdict;
    // A duplicate that was already judged is answered from its record without another solve. One
    // still Unchecked falls through to Submit, which joins its job if that is waiting or running.
    if (added.value().duplicate) {
        if (auto record = mQueue->Get(id); record && record->verdict.verdict != Verdict::Unchecked)
            verdict = record->verdict;
    }
    if (!verdict) {
        std::shared_future<UploadVerdict> solving = mSolver->Submit(id);
        // With 8 threads 4 requests may wait; with 1 thread the half is 0 and is raised to 1; a
        // setting of 0 counts as 8 and gives 4.
        const int waitLimit = std::max(1, (mOptions.threads > 0 ? mOptions.threads : 8) / 2);
        // The count goes up before the comparison, whichever way it turns out, so the decrement
        // below always matches it. With a limit of 4, a fifth request sees 5, skips the wait and
        // answers without a verdict. Its solve goes on regardless, and Run stores the result in
        // the queue.
        if (++mWaitingForVerdict <= waitLimit &&
            solving.wait_for(std::chrono::duration<double>(mOptions.verdictWaitSeconds)) ==
                std::future_status::ready)
            verdict = solving.get();
        --mWaitingForVerdict;
    }
    engine::json::Value body = engine::json::Value::MakeObject();
    body.Set("id", id);
    if (added.value().duplicate) body.Set("duplicate", true);
    // An Unchecked verdict is left out just like a missing one, so an answer without "verdict"
    // means none is known yet. The route's figures go only with Proven, as JudgeMap sets them in
    // no other case.
    if (verdict && verdict->verdict != Verdict::Unchecked) {
        body.Set("verdict", std::string(ToString(verdict->verdict)));
        if (verdict->verdict == Verdict::Proven) {
            body.Set("routeTime", verdict->routeTime);
            body.Set("routeJumps", verdict->routeJumps);
        }
    }
    if (mOptions.logUploads)
        LogLine("upload " + std::to_string(id) + " from " + req.address +
                (added.value().duplicate ? " (already queued)" : " queued") + ", " +
                std::to_string(form.map->size()) + " bytes, " +
                (verdict ? ToString(verdict->verdict) : "still solving"));
    // A duplicate gets 201 too; only the "duplicate" field in the body tells it apart.
    Answer res;
    res.status = 201;
    res.contentType = "application/json";
    res.body = engine::json::Write(body) + "\n";
    return res;
}

}  // namespace Skyhop::Server

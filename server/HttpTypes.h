#pragma once

// The server's own view of one request and its answer, shared by the files that hold its handlers
// (ContentServer.cpp: files and uploads; RunRoutes.cpp: runs and boards). Not for use outside server/.

#include <boost/beast/http.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/ContentServer.h"

namespace Skyhop::Server {

struct ContentServer::Request {
    boost::beast::http::request<boost::beast::http::string_body> message;
    std::string path;     // decoded, without the query
    std::string address;  // the sender's
    std::string Header(boost::beast::http::field field) const {
        auto it = message.find(field);
        return it == message.end() ? std::string() : std::string(it->value());
    }
    bool Has(boost::beast::http::field field) const { return message.find(field) != message.end(); }
};

struct ContentServer::Answer {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType;
    std::string body;
    std::shared_ptr<int> file;  // set: length bytes of this file from offset are the body
    std::uintmax_t offset = 0, length = 0;
    bool close = false;
};

// One line per event on stderr.
void LogLine(const std::string& line);
// A reason may quote the sender's text (a parser's message); it goes out and into the log as one line
// without control characters.
std::string OneLine(std::string text);
// A refusal: the status and a one-line plain-text reason.
ContentServer::Answer Refusal(unsigned status, const std::string& reason, bool close = false);

}  // namespace Skyhop::Server

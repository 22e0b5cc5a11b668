// Reading records from display type files and descriptions, and reporting
// what is wrong with them.
#include <cstdio>
#include <cstring>

#include "description.h"
#include "input_file.h"
#include "record_io.h"
#include "safe_write.h"
#include "standard_io.h"
#include "standard_stream.h"

namespace zudis {

void ReportProblems(const std::string &source, const Problems &problems)
{
    for (const Problem &problem : problems) {
        std::string where = source;
        if (problem.line > 0)
            where += ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column);
        if (problem.field.empty())
            std::fprintf(stderr, "%s: %s\n", where.c_str(), problem.message.c_str());
        else
            std::fprintf(stderr, "%s: %s: %s\n", where.c_str(), problem.field.c_str(),
                         problem.message.c_str());
    }
}

bool IsRecordFile(const std::string &path)
{
    static const char kSuffix[] = ".zudis";
    const size_t length = sizeof kSuffix - 1;
    // Must come before the subtraction below, which would wrap around for a path shorter than the
    // six characters of the suffix.
    if (path.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[path.size() - length + i];
        // Folds only A to Z by hand, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kSuffix[i])
            return false;
    }
    return true;
}

namespace {

void Add(Problems *problems, const std::string &message)
{
    Problem problem;
    problem.message = message;
    problems->push_back(problem);
}

// UTF-8 text without control bytes but tabs and line ends: what a
// description is, and what a display type file (scrambled bytes) is not.
bool LooksLikeText(const std::string &bytes)
{
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        // A lead byte and its continuation bytes (10xxxxxx).
        const size_t follow = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2
                              : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (follow == 0 || n - i <= follow)
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

// A description's text, refused at once when it is not text at all (a
// display type file given where a description belongs, say).
bool ReadText(const std::string &text, const std::string &path, DisplayType *type,
              Problems *problems)
{
    if (text.empty()) {
        Add(problems, "is empty: a description is TOML text ('zudis print' shows one)");
        return false;
    }
    if (!LooksLikeText(text)) {
        Add(problems, "is not a description: a description is UTF-8 text (TOML), and a display "
                      "type file is read with 'zudis print'");
        return false;
    }
    return ReadDescription(text, InputName(path), type, problems);
}

}  // namespace

bool IsRecordInput(const std::string &path)
{
    if (path != "-")
        return IsRecordFile(path);
    std::string error;
    const std::string *bytes = zutool::StandardInput(&error);
    return bytes != nullptr && (bytes->empty() || !LooksLikeText(*bytes));
}

bool LoadRecord(const std::string &path, DisplayType *type, Problems *problems)
{
    std::string reason;
    if (path == "-") {
        // The library reads records from files: standard input goes through
        // a temporary one.
        const std::string *bytes = zutool::StandardInput(&reason);
        ScratchFile scratch;
        if (bytes == nullptr || !scratch.Made(&reason) || !scratch.Write(*bytes, &reason)) {
            Add(problems, reason);
            return false;
        }
        return LoadRecord(scratch.Path(), type, problems);
    }
    if (!zutool::CheckInputFile(path, &reason)) {
        Problem problem;
        problem.message = "cannot be opened: " + reason;
        problems->push_back(problem);
        return false;
    }
    // A fresh trace, so that its first code and entry are this load's.
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    if (ZuDis2Load(type, path.c_str()) != 0)
        return true;
    char trace[2000];
    const unsigned int code = ZuTraceGet(trace, sizeof trace);
    Problem problem;
    if (code == ZU_ERR_ARGUMENT) {
        // The record was read but carries the wrong mark: the checks name it.
        return true;
    }
    if (std::strstr(trace, "check 3 failed") != nullptr)
        problem.message = "holds fewer than 244 bytes: not a display type file";
    else
        problem.message = "cannot be opened";
    problems->push_back(problem);
    return false;
}

bool LoadDescription(const std::string &path, DisplayType *type, Problems *problems)
{
    std::string reason;
    if (path == "-") {
        const std::string *bytes = zutool::StandardInput(&reason);
        if (bytes == nullptr) {
            Add(problems, reason);
            return false;
        }
        return ReadText(*bytes, path, type, problems);
    }
    std::FILE *in = zutool::OpenInputFile(path, &reason);
    if (in == nullptr) {
        Problem problem;
        problem.message = "cannot be opened: " + reason;
        problems->push_back(problem);
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, n);
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) {
        Problem problem;
        problem.message = "cannot be read";
        problems->push_back(problem);
        return false;
    }
    return ReadText(text, path, type, problems);
}

bool SaveRecord(const DisplayType &type, const std::string &path, std::string *error)
{
    if (path == "-") {
        // Through a temporary file, as the library writes records to files.
        ScratchFile scratch;
        std::string bytes;
        if (!scratch.Made(error))
            return false;
        if (ZuDis2Save(&type, scratch.Path().c_str()) == 0) {
            *error = "the library could not write the record";
            return false;
        }
        return scratch.Read(&bytes, error) && zutool::WriteStandardOutput(bytes, error);
    }
    return zutool::ReplaceContent(path, [&](const std::string &target, std::string *reason) {
        if (ZuDis2Save(&type, target.c_str()) != 0)
            return true;
        *reason = "the library could not write the record";
        return false;
    }, error);
}

}  // namespace zudis

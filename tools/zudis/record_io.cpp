// Reading records from display type files and descriptions, and reporting
// what is wrong with them.
#include <cstdio>
#include <cstring>

#include "description.h"
#include "input_file.h"
#include "record_io.h"
#include "safe_write.h"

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
    if (path.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[path.size() - length + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kSuffix[i])
            return false;
    }
    return true;
}

bool LoadRecord(const std::string &path, DisplayType *type, Problems *problems)
{
    std::string reason;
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
    return ReadDescription(text, path, type, problems);
}

bool SaveRecord(const DisplayType &type, const std::string &path, std::string *error)
{
    return zutool::ReplaceContent(path, [&](const std::string &target, std::string *reason) {
        if (ZuDis2Save(&type, target.c_str()) != 0)
            return true;
        *reason = "the library could not write the record";
        return false;
    }, error);
}

}  // namespace zudis

/*
 * Reads a sound project text line by line into a ProjectDefinition. The first line must carry the
 * signature and version; after it, blank lines and lines starting with '#' are skipped and the
 * rest go to Reader, which picks a handler by the first word. A handler returns an empty string on
 * success or else a reason, and parse puts the line number before the first reason and stops. The
 * result is built aside and handed over only when the whole text has been accepted.
 */
#include "platform/audio/ProjectFileParser.h"

#include "platform/audio/ParseText.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

namespace platform::audio {

namespace {

const char* const SIGNATURE = "QVSOUND";
const char* const VERSION = "1";

// Fills a definition it does not own, so that object must outlive it. One Reader serves the whole
// text, because its sets are what reveal a name repeated many lines apart.
class Reader {
public:
    explicit Reader(ProjectDefinition& definition) : m_definition(definition) {}

    // Empty when the line is fine, else the reason.
    std::string readLine(const std::vector<std::string>& line)
    {
        const std::string& keyword = line[0];
        if (keyword == "category")
            return single(line, m_categories, m_definition.categories);
        if (keyword == "group")
            return single(line, m_groups, m_definition.groups);
        if (keyword == "event")
            return event(line);
        if (keyword == "reverb")
            return reverb(line);
        if (keyword == "cue")
            return number(line, m_definition.musicCues);
        if (keyword == "musicparameter")
            return number(line, m_definition.musicParameters);
        return "unknown declaration \"" + keyword + "\"";
    }

private:
    static std::string single(const std::vector<std::string>& line, std::set<std::string>& seen,
                              std::vector<std::string>& into)
    {
        if (line.size() != 2)
            return line[0] + " takes one path";
        // insert tells whether the word was new, so one call both tests and records it. The vector
        // keeps the order of the file, which the sorted set would lose.
        if (!seen.insert(line[1]).second)
            return "repeated " + line[0] + " \"" + line[1] + "\"";
        into.push_back(line[1]);
        return {};
    }

    static std::string number(const std::vector<std::string>& line, std::vector<std::int32_t>& into)
    {
        std::int32_t value = 0;
        if (line.size() != 2 || !parseInt(line[1], value))
            return line[0] + " takes one integer";
        // Parsed values are compared, not their text, so "7" and "07" count as a repeat.
        if (std::find(into.begin(), into.end(), value) != into.end())
            return "repeated " + line[0] + " " + std::to_string(value);
        into.push_back(value);
        return {};
    }

    std::string event(const std::vector<std::string>& line)
    {
        if (line.size() < 2)
            return "event without a path";
        EventDefinition event;
        event.path = line[1];
        if (!m_events.insert(event.path).second)
            return "repeated event \"" + event.path + "\"";
        // Attributes may come in any order. A repeated category, max or volume replaces the
        // earlier one, so "max=2 max=4" gives 4, while every parameter adds an entry.
        for (std::size_t i = 2; i < line.size(); ++i) {
            std::string key;
            std::string value;
            if (!splitAttribute(line[i], key, value))
                return "\"" + line[i] + "\" is no key=value";
            if (key == "category") {
                event.category = value;
            } else if (key == "max") {
                // The lower bound is 1 because Project::getEvent compares the pool's size with
                // this limit, and with 0 even the first request would fail.
                if (!parseInt(value, event.maxInstances) || event.maxInstances < 1 ||
                    event.maxInstances > ProjectFileParser::MAX_INSTANCES)
                    return "max must be 1.." + std::to_string(ProjectFileParser::MAX_INSTANCES);
            } else if (key == "volume") {
                if (!parseFiniteFloat(value, event.volume) || event.volume < 0.0f || event.volume > 1.0f)
                    return "volume must be 0..1";
            } else if (key == "parameter") {
                event.parameters.push_back(value);
            } else {
                return "unknown event attribute \"" + key + "\"";
            }
        }
        m_definition.events.push_back(event);
        return {};
    }

    std::string reverb(const std::vector<std::string>& line)
    {
        if (line.size() < 2)
            return "reverb without a name";
        if (m_definition.reverbPresets.count(line[1]) != 0)
            return "repeated reverb \"" + line[1] + "\"";
        ReverbProperties properties;
        for (std::size_t i = 2; i < line.size(); ++i) {
            std::string key;
            std::string value;
            if (!splitAttribute(line[i], key, value))
                return "\"" + line[i] + "\" is no key=value";
            // The pointer leads into the local properties, so the parsed number lands straight in
            // its member. The preset is stored only after the loop, so a bad attribute leaves no
            // half-read preset, and a line with just a name stores the defaults.
            float* const field = reverbField(properties, key);
            if (field == nullptr)
                return "unknown reverb attribute \"" + key + "\"";
            if (!parseFiniteFloat(value, *field))
                return "reverb " + key + " is no finite number";
        }
        m_definition.reverbPresets[line[1]] = properties;
        return {};
    }

    static float* reverbField(ReverbProperties& properties, const std::string& key)
    {
        if (key == "room")
            return &properties.room;
        if (key == "roomHighFrequency")
            return &properties.roomHighFrequency;
        if (key == "decayTime")
            return &properties.decayTime;
        if (key == "reflections")
            return &properties.reflections;
        if (key == "reverbLevel")
            return &properties.reverbLevel;
        if (key == "diffusion")
            return &properties.diffusion;
        if (key == "density")
            return &properties.density;
        return nullptr;
    }

    ProjectDefinition& m_definition;
    std::set<std::string> m_categories;
    std::set<std::string> m_groups;
    std::set<std::string> m_events;
};

} // namespace

bool ProjectFileParser::parse(const std::string& text, ProjectDefinition& definition, std::string& error)
{
    if (text.size() > MAX_FILE_BYTES) {
        error = "file larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
        return false;
    }
    ProjectDefinition read;
    Reader reader(read);
    std::istringstream stream(text);
    std::string line;
    std::int32_t number = 0;
    bool signed_ = false;
    while (std::getline(stream, line)) {
        // Counted before any line is skipped, so blank and comment lines are part of the reported
        // number.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> parts = splitWords(line);
        if (!signed_) {
            if (parts.size() != 2 || parts[0] != SIGNATURE || parts[1] != VERSION) {
                error = "line 1: not a sound project (expected \"QVSOUND 1\")";
                return false;
            }
            signed_ = true;
            continue;
        }
        // The empty test must come first, as a blank line has no parts[0]; it also gives readLine
        // the one word it relies on. '#' counts only at the start: in "event a #x" the last word
        // is refused as no key=value.
        if (parts.empty() || parts[0][0] == '#')
            continue;
        const std::string reason = reader.readLine(parts);
        if (!reason.empty()) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    // Any first line either sets signed_ or returns, so this is reached only when the text held no
    // line at all.
    if (!signed_) {
        error = "empty file";
        return false;
    }
    definition = std::move(read);
    return true;
}

ProjectFileParser::FileResult ProjectFileParser::parseFile(const std::string& path, ProjectDefinition& definition,
                                                           std::string& error)
{
    std::string text;
    // At most one byte past the limit is read, which is enough for parse to refuse an oversized
    // file, reported as InvalidFile, without loading all of it.
    if (!readTextFile(path, MAX_FILE_BYTES, text)) {
        error = "cannot read " + path;
        return FileResult::FileNotFound;
    }
    return parse(text, definition, error) ? FileResult::Ok : FileResult::InvalidFile;
}

} // namespace platform::audio

/*
 * Turns the text of an effect file into passes that pair GLSL stage sources with render states,
 * plus the list of declared parameters. One sweep over the text yields HLSL tokens and block
 * comments; the comments give the GLSL sections, the tokens go through a small top-level reader
 * that skips function bodies and keeps the first technique's passes. Parsing then joins the two by
 * pass name and demands a vertex and a fragment section for each pass. All helpers add to one
 * message list, and any message in it makes the whole parse fail with an empty result.
 */
#include "platform/gfx/EffectSource.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace platform::gfx {

namespace {

// An effect file's GLSL sits in block comments, one section a comment:
//   /*[glsl common]        ...shared by every stage, put first...  [/glsl]*/
//   /*[glsl vertex P0]     ...the vertex stage of pass P0...        [/glsl]*/
//   /*[glsl fragment P0]   ...the fragment stage of pass P0...      [/glsl]*/
// The header line opens the comment, the body starts on the next line, and "[/glsl]" closes the body
// right before the comment's "*/". The effect-syntax head and the headless pass count read past them.
constexpr const char* SECTION_OPEN = "[glsl";
// Does not contain the opening marker, because of its slash, so searching a body for a stray
// header cannot hit a closing marker.
constexpr const char* SECTION_CLOSE = "[/glsl]";

enum class TokenKind { Word, Number, Symbol };

// Carries the line it starts on, which is also the line it ends on, since no token spans a
// newline.
struct Token {
    TokenKind kind = TokenKind::Symbol;
    std::string text;
    std::size_t line = 0;
};

// The body excludes both comment delimiters, and the line is that of the opening one. When the
// text ends before the comment does, the body runs to the end and closed stays false.
struct BlockComment {
    std::string body;
    std::size_t line = 0;
    bool closed = false;
};

// The cast to unsigned char is needed because the character functions are undefined for negative
// values, which a plain char can hold for non-ASCII bytes.
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// Common form of every message, so that errors from the sections and from the HLSL read alike once
// joined.
std::string lineMessage(std::size_t line, const std::string& message)
{
    return "line " + std::to_string(line) + ": " + message;
}

// Splits the HLSL into words, numbers and one-character symbols with their lines; block comments are
// kept aside for their GLSL sections, line comments and string literals are dropped.
class Lexer {
public:
    // Keeps a reference to the text, so the string must outlive the lexer.
    explicit Lexer(const std::string& text) : m_text(text) {}

    // Each turn either consumes at least one character or stores a comment and moves past it, so
    // the loop ends. The order of the tests matters: comment openers are tried before the symbol
    // branch, which would otherwise split "//" into two slashes.
    void run(std::vector<Token>& tokens, std::vector<BlockComment>& comments)
    {
        while (m_position < m_text.size()) {
            const char c = m_text[m_position];
            if (c == '\n') {
                ++m_line;
                ++m_position;
            } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
                ++m_position;
            } else if (startsWith("//")) {
                // Stops on the newline instead of after it, so the next turn counts the line. On a
                // last line without a newline, find gives npos and the minimum turns that into the
                // end of the text.
                m_position = std::min(m_text.find('\n', m_position), m_text.size());
            } else if (startsWith("/*")) {
                comments.push_back(blockComment());
            } else if (c == '"') {
                skipString();
            } else if (isWordStart(c)) {
                // The line can be read after the word is taken because a word holds no newline.
                tokens.push_back({TokenKind::Word, take(isWordCharacter), m_line});
            } else if (std::isdigit(static_cast<unsigned char>(c)) != 0
                       || (c == '.' && m_position + 1 < m_text.size()
                           && std::isdigit(static_cast<unsigned char>(m_text[m_position + 1])) != 0)) {
                // Letters are taken along, so "1.0f" and "0x1F" are one token each. A sign is not:
                // "1e-3" becomes "1e", "-" and "3". A dot starts a number only before a digit,
                // which leaves the dot in "a.x" a symbol.
                tokens.push_back({TokenKind::Number, take([](char d) { return isWordCharacter(d) || d == '.'; }), m_line});
            } else {
                tokens.push_back({TokenKind::Symbol, std::string(1, c), m_line});
                ++m_position;
            }
        }
    }

private:
    bool startsWith(const char* prefix) const
    {
        // The compare clips at the end of the text, so a lone "/" as the last character matches
        // neither comment opener and reads nothing out of range.
        return m_text.compare(m_position, std::char_traits<char>::length(prefix), prefix) == 0;
    }

    // Needs no check for an empty result as used here: both callers have already tested that the
    // first character belongs.
    template <typename Predicate>
    std::string take(Predicate belongs)
    {
        const std::size_t start = m_position;
        while (m_position < m_text.size() && belongs(m_text[m_position]))
            ++m_position;
        return m_text.substr(start, m_position - start);
    }

    BlockComment blockComment()
    {
        BlockComment comment;
        comment.line = m_line;
        const std::size_t start = m_position + 2;
        const std::size_t end = m_text.find("*/", start);
        comment.closed = end != std::string::npos;
        const std::size_t stop = comment.closed ? end : m_text.size();
        comment.body = m_text.substr(start, stop - start);
        // The main loop does not see the newlines inside a comment, so they are added here;
        // without this, later messages would name lines too low. It must follow the copy of the
        // starting line into the comment.
        m_line += static_cast<std::size_t>(std::count(comment.body.begin(), comment.body.end(), '\n'));
        m_position = comment.closed ? end + 2 : m_text.size();
        return comment;
    }

    void skipString()
    {
        ++m_position;
        // A newline also ends the string and is left in place, so an unclosed quote loses at most
        // the rest of its line and the line count stays right.
        while (m_position < m_text.size() && m_text[m_position] != '"' && m_text[m_position] != '\n')
            ++m_position;
        if (m_position < m_text.size() && m_text[m_position] == '"')
            ++m_position;
    }

    const std::string& m_text;
    std::size_t m_position = 0;
    std::size_t m_line = 1;
};

enum class Stage { Vertex, Fragment };

struct Section {
    std::string body;
    // Line of the body's first line, one below the header; messages about the header subtract one
    // again.
    std::size_t line = 0;
};

// The GLSL sections of a file, by pass name and stage.
struct Sections {
    // Optional, so that a common section with an empty body still counts as present and a second
    // one is reported.
    std::optional<Section> common;
    // Keyed by pass and stage together, so P0 can own one vertex and one fragment section, and a
    // repeat shows as a key already taken.
    std::map<std::pair<std::string, Stage>, Section> stages;
};

// Text of nothing but whitespace gives an empty string, which readSection uses to test that
// nothing else stands on a line. Carriage returns count as whitespace, so files with CRLF line
// ends pass.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Runs of blanks act as one separator: "glsl  vertex P0" gives "glsl", "vertex" and "P0". The end
// is clipped to the text's size for a last word with nothing behind it.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r", position);
        if (start == std::string::npos)
            break;
        const std::size_t end = std::min(text.find_first_of(" \t\r", start), text.size());
        result.push_back(text.substr(start, end - start));
        position = end;
    }
    return result;
}

// An ordinary comment returns without a trace. A comment that opens like a section is either
// stored or reported with one message, since every check returns at its first failure; the
// sections read before it stay as they are.
void readSection(const BlockComment& comment, Sections& sections, std::vector<std::string>& errors)
{
    // Only blanks and tabs are skipped, not newlines, so a header is recognised only on the line
    // that opens the comment. The 5 below is the length of SECTION_OPEN and must change with it.
    const std::size_t headerStart = comment.body.find_first_not_of(" \t");
    if (headerStart == std::string::npos || comment.body.compare(headerStart, 5, SECTION_OPEN) != 0)
        return;
    const std::size_t lineEnd = std::min(comment.body.find('\n'), comment.body.size());
    // The first ']' after the header's start may lie in the GLSL, as in an array index, so one
    // found beyond the first line counts as missing.
    const std::size_t headerEnd = comment.body.find(']', headerStart);
    if (headerEnd == std::string::npos || headerEnd > lineEnd) {
        errors.push_back(lineMessage(comment.line, "glsl section header has no closing ']'"));
        return;
    }
    if (!trimmed(comment.body.substr(headerEnd + 1, lineEnd - headerEnd - 1)).empty()) {
        errors.push_back(lineMessage(comment.line, "glsl section header must end its line"));
        return;
    }
    // The opening '[' is left out, so the first word is "glsl" and the section's kind is at index
    // 1: "[glsl vertex P0]" gives three words, "[glsl common]" two.
    const std::vector<std::string> header = words(comment.body.substr(headerStart + 1, headerEnd - headerStart - 1));
    const std::size_t closeAt = comment.body.find(SECTION_CLOSE);
    if (!comment.closed || closeAt == std::string::npos) {
        errors.push_back(lineMessage(comment.line, "glsl section is not closed by \"[/glsl]*/\" (its comment "
                                                   + std::string(comment.closed ? "ends" : "never ends")
                                                   + " before it)"));
        return;
    }
    if (!trimmed(comment.body.substr(closeAt + std::char_traits<char>::length(SECTION_CLOSE))).empty()) {
        errors.push_back(lineMessage(comment.line, "glsl section has text after \"[/glsl]\""));
        return;
    }
    // Skips the newline ending the header. The minimum keeps the start from passing the closing
    // marker, which would make the length below wrap around.
    const std::size_t bodyStart = std::min(lineEnd + 1, closeAt);
    const std::string body = comment.body.substr(bodyStart, closeAt - bodyStart);
    // Catches a section whose own end was forgotten and whose comment swallowed the next section;
    // without this check the second one would silently become GLSL text.
    if (body.find(SECTION_OPEN) != std::string::npos) {
        errors.push_back(lineMessage(comment.line, "glsl section holds another section's header"));
        return;
    }
    const Section section{body, comment.line + 1};

    // The word count is part of the test, so "[glsl vertex common]" still names a pass called
    // common.
    if (header.size() == 2 && header[1] == "common") {
        if (sections.common) {
            errors.push_back(lineMessage(comment.line, "second glsl common section (the first is on line "
                                                       + std::to_string(sections.common->line - 1) + ")"));
            return;
        }
        sections.common = section;
        return;
    }
    if (header.size() != 3 || (header[1] != "vertex" && header[1] != "fragment")) {
        errors.push_back(lineMessage(comment.line, "glsl section header must be \"[glsl common]\", \"[glsl vertex "
                                                   "PASS]\" or \"[glsl fragment PASS]\""));
        return;
    }
    const Stage stage = header[1] == "vertex" ? Stage::Vertex : Stage::Fragment;
    // emplace leaves an existing entry untouched, so the first section stays and its line can be
    // read for the message.
    const auto [where, added] = sections.stages.emplace(std::make_pair(header[2], stage), section);
    if (!added)
        errors.push_back(lineMessage(comment.line, "second glsl " + header[1] + " section for pass " + header[2]
                                                   + " (the first is on line " + std::to_string(where->second.line - 1)
                                                   + ")"));
}

struct StateName {
    const char* name;
    RenderState state;
};

// The names must be lower case, because passStatement lowers the file's word before comparing.
// This is also the list of what a pass may set: a state missing here is an error, not ignored.
constexpr StateName STATE_NAMES[] = {
    {"zenable", RenderState::ZEnable},
    {"zwriteenable", RenderState::ZWriteEnable},
    {"cullmode", RenderState::CullMode},
    {"alphablendenable", RenderState::AlphaBlendEnable},
    {"srcblend", RenderState::SourceBlend},
    {"destblend", RenderState::DestinationBlend},
    {"pointspriteenable", RenderState::PointSpriteEnable},
    {"scissortestenable", RenderState::ScissorTestEnable},
    {"lighting", RenderState::Lighting},
    {"localviewer", RenderState::LocalViewer},
};

// Ties a lower-case spelling to the number kept for the state; several spellings may share one
// number.
struct ValueName {
    const char* name;
    std::uint32_t value;
};

constexpr ValueName CULL_NAMES[] = {
    {"none", static_cast<std::uint32_t>(CullMode::None)},
    {"cw", static_cast<std::uint32_t>(CullMode::Clockwise)},
    {"clockwise", static_cast<std::uint32_t>(CullMode::Clockwise)},
    {"ccw", static_cast<std::uint32_t>(CullMode::CounterClockwise)},
    {"counterclockwise", static_cast<std::uint32_t>(CullMode::CounterClockwise)},
};

// The effect file's short names and the BlendFactor names alike.
constexpr ValueName BLEND_NAMES[] = {
    {"zero", static_cast<std::uint32_t>(BlendFactor::Zero)},
    {"one", static_cast<std::uint32_t>(BlendFactor::One)},
    {"srccolor", static_cast<std::uint32_t>(BlendFactor::SourceColor)},
    {"sourcecolor", static_cast<std::uint32_t>(BlendFactor::SourceColor)},
    {"invsrccolor", static_cast<std::uint32_t>(BlendFactor::InverseSourceColor)},
    {"inversesourcecolor", static_cast<std::uint32_t>(BlendFactor::InverseSourceColor)},
    {"srcalpha", static_cast<std::uint32_t>(BlendFactor::SourceAlpha)},
    {"sourcealpha", static_cast<std::uint32_t>(BlendFactor::SourceAlpha)},
    {"invsrcalpha", static_cast<std::uint32_t>(BlendFactor::InverseSourceAlpha)},
    {"inversesourcealpha", static_cast<std::uint32_t>(BlendFactor::InverseSourceAlpha)},
    {"destalpha", static_cast<std::uint32_t>(BlendFactor::DestinationAlpha)},
    {"destinationalpha", static_cast<std::uint32_t>(BlendFactor::DestinationAlpha)},
    {"invdestalpha", static_cast<std::uint32_t>(BlendFactor::InverseDestinationAlpha)},
    {"inversedestinationalpha", static_cast<std::uint32_t>(BlendFactor::InverseDestinationAlpha)},
    {"destcolor", static_cast<std::uint32_t>(BlendFactor::DestinationColor)},
    {"destinationcolor", static_cast<std::uint32_t>(BlendFactor::DestinationColor)},
    {"invdestcolor", static_cast<std::uint32_t>(BlendFactor::InverseDestinationColor)},
    {"inversedestinationcolor", static_cast<std::uint32_t>(BlendFactor::InverseDestinationColor)},
    {"srcalphasat", static_cast<std::uint32_t>(BlendFactor::SourceAlphaSaturate)},
    {"sourcealphasaturate", static_cast<std::uint32_t>(BlendFactor::SourceAlphaSaturate)},
    {"bothsrcalpha", static_cast<std::uint32_t>(BlendFactor::BothSourceAlpha)},
    {"bothsourcealpha", static_cast<std::uint32_t>(BlendFactor::BothSourceAlpha)},
    {"bothinvsrcalpha", static_cast<std::uint32_t>(BlendFactor::BothInverseSourceAlpha)},
    {"bothinversesourcealpha", static_cast<std::uint32_t>(BlendFactor::BothInverseSourceAlpha)},
    {"blendfactor", static_cast<std::uint32_t>(BlendFactor::BlendFactor)},
    {"invblendfactor", static_cast<std::uint32_t>(BlendFactor::InverseBlendFactor)},
    {"inverseblendfactor", static_cast<std::uint32_t>(BlendFactor::InverseBlendFactor)},
    {"srccolor2", static_cast<std::uint32_t>(BlendFactor::SourceColor2)},
    {"sourcecolor2", static_cast<std::uint32_t>(BlendFactor::SourceColor2)},
    {"invsrccolor2", static_cast<std::uint32_t>(BlendFactor::InverseSourceColor2)},
    {"inversesourcecolor2", static_cast<std::uint32_t>(BlendFactor::InverseSourceColor2)},
};

// Takes the table by reference to an array so its length is deduced. The case of the word does not
// matter: "SrcAlpha" and "SRCALPHA" find the same entry. An unknown word gives no value.
template <std::size_t N>
std::optional<std::uint32_t> findValue(const ValueName (&names)[N], const std::string& word)
{
    const std::string key = lowered(word);
    for (const ValueName& entry : names)
        if (key == entry.name)
            return entry.value;
    return std::nullopt;
}

// Accepts plain decimal digits within first and last, both included; "1.0", "0x1" and "1f" are
// refused. The limit of nine digits comes before the conversion, so the largest number converted
// is 999999999, which fits 32 bits and cannot make stoul throw.
std::optional<std::uint32_t> numberValue(const Token& token, std::uint32_t first, std::uint32_t last)
{
    if (token.kind != TokenKind::Number
        || !std::all_of(token.text.begin(), token.text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })
        || token.text.size() > 9)
        return std::nullopt;
    const auto value = static_cast<std::uint32_t>(std::stoul(token.text));
    if (value < first || value > last)
        return std::nullopt;
    return value;
}

// Words go to the table of the state and numbers to its range, so "CW" and "2" are both tried for
// a cull mode, while 0 or 4 gives no value. A symbol token fails as well, through numberValue.
std::optional<std::uint32_t> stateValue(RenderState state, const Token& token)
{
    switch (state) {
    case RenderState::CullMode:
        return token.kind == TokenKind::Word ? findValue(CULL_NAMES, token.text) : numberValue(token, 1, 3);
    case RenderState::SourceBlend:
    case RenderState::DestinationBlend:
        return token.kind == TokenKind::Word ? findValue(BLEND_NAMES, token.text) : numberValue(token, 1, 17);
    default:
        // Every state that is neither cull mode nor blend factor is a switch here: true, false, 1
        // or 0. A state with a wider range added to STATE_NAMES needs its own case above.
        if (token.kind == TokenKind::Word) {
            const std::string key = lowered(token.text);
            if (key == "true")
                return 1;
            if (key == "false")
                return 0;
            return std::nullopt;
        }
        return numberValue(token, 0, 1);
    }
}

// A pass of the first technique as the HLSL writes it.
struct HlslPass {
    std::string name;
    std::size_t line = 0;
    std::vector<std::pair<RenderState, std::uint32_t>> states;
};

// The match is exact in case, unlike the state names. A modifier missing from this set would be
// read as the type, and the real type as the parameter's name.
bool isModifier(const std::string& word)
{
    static const std::set<std::string> modifiers{"shared", "uniform", "extern", "const", "volatile", "row_major",
                                                  "column_major", "static", "nointerpolation", "precise"};
    return modifiers.count(word) != 0;
}

bool isSamplerType(const std::string& word)
{
    // Searching backwards from position 0 tests only the start of the word, so "sampler2D" and
    // "samplerCUBE" match as well as plain "sampler".
    const std::string key = lowered(word);
    return key.rfind("sampler", 0) == 0 || key == "samplerstate" || key == "samplercomparisonstate";
}

// Reads the HLSL's top level: the declared parameters and the first technique's passes.
class HlslReader {
public:
    // Both vectors are held by reference and must outlive the reader. Meant for one run, since the
    // position and the results are not reset.
    HlslReader(const std::vector<Token>& tokens, std::vector<std::string>& errors) : m_tokens(tokens), m_errors(errors) {}

    // Stops at the first error, because after it the place in the grammar is no longer known; one
    // run therefore adds at most one message. Each item that succeeds has moved past at least one
    // token, so the loop ends.
    bool run()
    {
        while (!atEnd()) {
            if (!topLevelItem())
                return false;
        }
        if (!m_techniqueSeen)
            return fail(lastLine(), "the effect has no technique");
        return true;
    }

    // Names in order of declaration. These three lists may be half filled when run has returned
    // false.
    std::vector<std::string> parameters;
    std::vector<std::string> sharedParameters;
    std::vector<HlslPass> passes;

private:
    bool atEnd() const { return m_position >= m_tokens.size(); }
    // Must not be called at the end of the tokens. peekIs makes that check itself, which is why
    // most tests go through it.
    const Token& peek() const { return m_tokens[m_position]; }
    bool peekIs(const char* text) const { return !atEnd() && peek().text == text; }
    std::size_t lastLine() const { return m_tokens.empty() ? 1 : m_tokens.back().line; }
    std::size_t currentLine() const { return atEnd() ? lastLine() : peek().line; }

    // Returns false so a caller can report and leave in one statement.
    bool fail(std::size_t line, const std::string& message)
    {
        m_errors.push_back(lineMessage(line, message));
        return false;
    }

    // Skips a bracketed group starting at the current opening symbol, nested groups included.
    bool skipGroup()
    {
        const std::size_t line = currentLine();
        // Stack of the closing symbols still awaited. For "(a[1])" it grows to ")" and "]", then
        // empties in reverse. The first token must be an opening symbol, as the callers ensure, or
        // the stack would be empty when its top is read.
        std::vector<char> expected;
        do {
            const std::string& text = peek().text;
            if (text == "(" || text == "{" || text == "[")
                expected.push_back(text == "(" ? ')' : text == "{" ? '}' : ']');
            else if (text.size() == 1 && (text[0] == ')' || text[0] == '}' || text[0] == ']')) {
                if (text[0] != expected.back())
                    return fail(peek().line, "'" + text + "' does not close the '" + std::string(1, expected.back())
                                                 + "' group");
                expected.pop_back();
            }
            ++m_position;
        } while (!expected.empty() && !atEnd());
        if (!expected.empty())
            return fail(line, "bracket opened here is not closed");
        return true;
    }

    // Skips an annotation "<...>" (which may hold ';').
    bool skipAnnotation()
    {
        const std::size_t line = currentLine();
        ++m_position;
        // Ends at the first '>' without nesting. The lexer has dropped string literals, so a '>'
        // inside a quoted text cannot end the annotation early.
        while (!atEnd() && !peekIs(">"))
            ++m_position;
        if (atEnd())
            return fail(line, "annotation is not closed by '>'");
        ++m_position;
        return true;
    }

    // Skips to the ';' or ',' ending an initialiser, past bracketed groups.
    bool skipInitialiser()
    {
        // Stops on the separator without consuming it, so the caller can tell ',' from ';'. In
        // "float3(1, 2, 3), b" the inner commas go with the group and the stop is the one before
        // b. Running out of tokens is not an error here; the caller's expect reports it.
        while (!atEnd() && !peekIs(";") && !peekIs(",")) {
            if (peekIs("(") || peekIs("{") || peekIs("[")) {
                if (!skipGroup())
                    return false;
            } else if (peekIs(")") || peekIs("}") || peekIs("]")) {
                return fail(peek().line, "unexpected '" + peek().text + "'");
            } else {
                ++m_position;
            }
        }
        return true;
    }

    // Consumes the token only if it matches; otherwise the message names the line of the token
    // found instead, or the last line at the end of the text.
    bool expect(const char* text, const std::string& what)
    {
        if (!peekIs(text))
            return fail(currentLine(), "expected '" + std::string(text) + "' " + what);
        ++m_position;
        return true;
    }

    bool topLevelItem()
    {
        const Token& first = peek();
        // No top-level item starts with a number or another symbol, so a preprocessor line, for
        // instance, stops the read at its '#'. A stray ';' is accepted.
        if (first.kind != TokenKind::Word) {
            if (first.text == ";") {
                ++m_position;
                return true;
            }
            return fail(first.line, "unexpected '" + first.text + "' at the top level");
        }
        if (EffectSource::isTechniqueKeyword(first.text))
            return technique();
        // Passing over these blocks keeps their fields out of the parameter list, cbuffer members
        // included.
        if (first.text == "struct" || first.text == "typedef" || first.text == "cbuffer" || first.text == "tbuffer")
            return skipToStatementEnd();
        return declaration();
    }

    // A struct, typedef or buffer block: skipped to its ';'.
    bool skipToStatementEnd()
    {
        // The closing brace is not the end, since a name may follow it as in "struct A { ... }
        // a;". Semicolons between the braces are passed over with the group.
        while (!atEnd() && !peekIs(";")) {
            if (peekIs("{") || peekIs("(") || peekIs("[")) {
                if (!skipGroup())
                    return false;
            } else {
                ++m_position;
            }
        }
        if (atEnd())
            return fail(lastLine(), "declaration is not ended by ';'");
        ++m_position;
        return true;
    }

    // A global variable (one or more names) or a function.
    bool declaration()
    {
        const std::size_t line = currentLine();
        bool isStatic = false;
        bool isShared = false;
        // Modifiers may come in any order and apply to all names of the declaration: "shared float
        // a, b;" makes both shared.
        while (!atEnd() && peek().kind == TokenKind::Word && isModifier(peek().text)) {
            isStatic = isStatic || peek().text == "static";
            isShared = isShared || peek().text == "shared";
            ++m_position;
        }
        if (atEnd() || peek().kind != TokenKind::Word)
            return fail(line, "expected a type");
        const bool isSampler = isSamplerType(peek().text);
        ++m_position;
        // Also passes over template arguments, as in "vector<float, 4>", whose comma would
        // otherwise look like one between names.
        if (peekIs("<") && !skipAnnotation())
            return false;
        while (true) {
            if (atEnd() || peek().kind != TokenKind::Word)
                return fail(currentLine(), "expected a name in the declaration");
            // The reference stays valid while the position moves on, because the token list is not
            // changed during the read.
            const Token& name = peek();
            ++m_position;
            // Tested before the name is recorded, so the name of a function does not become a
            // parameter.
            if (peekIs("("))
                return function();
            // Static variables and samplers are parsed like the rest, yet left out of the
            // parameters.
            if (!isStatic && !isSampler && !addParameter(name, isShared))
                return false;
            if (peekIs("[") && !skipGroup())
                return false;
            // Covers both a semantic, one word as in ": COLOR", and a register, a word with a
            // group as in ": register(c0)".
            if (peekIs(":")) {
                ++m_position;
                if (!atEnd() && peek().kind == TokenKind::Word)
                    ++m_position;
                if (peekIs("(") && !skipGroup())
                    return false;
            }
            if (peekIs("<") && !skipAnnotation())
                return false;
            if (peekIs("=")) {
                ++m_position;
                if (!skipInitialiser())
                    return false;
            }
            if (peekIs(",")) {
                ++m_position;
                continue;
            }
            return expect(";", "after the declaration of " + name.text);
        }
    }

    bool addParameter(const Token& name, bool isShared)
    {
        // Names are compared across the whole file, since only top-level declarations come here. A
        // shared parameter goes into both lists, so sharedParameters is a subset.
        if (std::find(parameters.begin(), parameters.end(), name.text) != parameters.end())
            return fail(name.line, "parameter " + name.text + " is declared twice");
        parameters.push_back(name.text);
        if (isShared)
            sharedParameters.push_back(name.text);
        return true;
    }

    // A function: its parameter list, an optional semantic, then a body or ';'.
    bool function()
    {
        if (!skipGroup())
            return false;
        if (peekIs(":")) {
            ++m_position;
            if (!atEnd() && peek().kind == TokenKind::Word)
                ++m_position;
        }
        // A prototype ends here, so the same function may be declared first and defined later.
        if (peekIs(";")) {
            ++m_position;
            return true;
        }
        if (!peekIs("{"))
            return fail(currentLine(), "expected a function body");
        return skipGroup();
    }

    bool technique()
    {
        const std::size_t line = currentLine();
        ++m_position;
        // The technique's name is optional and not kept; whatever stands before the brace is
        // passed over.
        while (!atEnd() && !peekIs("{")) {
            if (peekIs("<")) {
                if (!skipAnnotation())
                    return false;
            } else {
                ++m_position;
            }
        }
        if (atEnd())
            return fail(line, "technique has no '{'");
        // Later techniques only need matching brackets; their passes and states are not checked.
        // The position is on the '{', as skipGroup requires.
        if (m_techniqueSeen)
            return skipGroup();
        m_techniqueSeen = true;
        ++m_position;
        while (!atEnd() && !peekIs("}")) {
            // The comparison is exact, so the keyword must be in lower case.
            if (peek().text != "pass")
                return fail(peek().line, "expected 'pass' in the technique, found '" + peek().text + "'");
            if (!pass())
                return false;
        }
        return expect("}", "closing the technique opened on line " + std::to_string(line));
    }

    bool pass()
    {
        HlslPass result;
        result.line = currentLine();
        ++m_position;
        if (atEnd() || peek().kind != TokenKind::Word)
            return fail(result.line, "pass has no name (its GLSL sections are found by it)");
        result.name = peek().text;
        ++m_position;
        if (peekIs("<") && !skipAnnotation())
            return false;
        if (!expect("{", "opening pass " + result.name))
            return false;
        while (!atEnd() && !peekIs("}")) {
            if (!passStatement(result))
                return false;
        }
        if (!expect("}", "closing pass " + result.name))
            return false;
        // Pass names are the key to the GLSL sections, so two passes of one name would receive the
        // same stages. The comparison respects case.
        if (std::any_of(passes.begin(), passes.end(), [&](const HlslPass& other) { return other.name == result.name; }))
            return fail(result.line, "pass " + result.name + " is named twice in the technique");
        passes.push_back(std::move(result));
        return true;
    }

    // "Name = value;" or "Name[index] = value;"; the shaders' assignments are read past.
    bool passStatement(HlslPass& pass)
    {
        const Token& name = peek();
        if (name.kind != TokenKind::Word)
            return fail(name.line, "expected a state assignment in pass " + pass.name);
        ++m_position;
        // The index is dropped, so "SrcBlend[0] = One" is stored just like "SrcBlend = One".
        if (peekIs("[") && !skipGroup())
            return false;
        if (!expect("=", "after " + name.text))
            return false;
        const std::string key = lowered(name.text);
        // The GLSL sections stand in for these, so an expression such as "compile vs_3_0 main()"
        // is passed over up to its ';'.
        if (key == "vertexshader" || key == "pixelshader") {
            if (!skipInitialiser())
                return false;
            return expect(";", "after " + name.text);
        }
        const auto known = std::find_if(std::begin(STATE_NAMES), std::end(STATE_NAMES),
                                         [&](const StateName& entry) { return key == entry.name; });
        if (known == std::end(STATE_NAMES))
            return fail(name.line, "render state " + name.text + " is not one the effects may set");
        // Guards the peek below, which needs a token.
        if (atEnd())
            return fail(name.line, "render state " + name.text + " has no value");
        const std::optional<std::uint32_t> value = stateValue(known->state, peek());
        if (!value)
            return fail(peek().line, "'" + peek().text + "' is not a value of " + name.text);
        ++m_position;
        // Kept in written order and without merging, so a state set twice in a pass appears twice.
        // The value is a single token; "(TRUE)" in parentheses is refused.
        pass.states.emplace_back(known->state, *value);
        return expect(";", "after the value of " + name.text);
    }

    const std::vector<Token>& m_tokens;
    std::vector<std::string>& m_errors;
    std::size_t m_position = 0;
    bool m_techniqueSeen = false;
};

std::string stageText(const Sections& sections, const Section& stage)
{
    if (!sections.common)
        return stage.body;
    // The body ends right before "[/glsl]", which may stand on the same line as the last GLSL
    // text. The added newline keeps that line from running into the stage's first one.
    std::string text = sections.common->body;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text + stage.body;
}

// Puts newlines between the messages only, with none after the last.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

// Both outputs are cleared first, so nothing from an earlier call remains. On success errors is
// empty; on failure out is empty and errors holds one message per line.
bool EffectSource::parse(const std::string& text, EffectSource& out, std::string& errors)
{
    out = {};
    errors.clear();
    std::vector<Token> tokens;
    std::vector<BlockComment> comments;
    Lexer(text).run(tokens, comments);

    std::vector<std::string> messages;
    Sections sections;
    for (const BlockComment& comment : comments)
        readSection(comment, sections, messages);

    // A malformed section would only show again as a stage missing from its pass.
    const bool sectionsRead = messages.empty();
    HlslReader reader(tokens, messages);
    // The reader runs first in the condition so that an HLSL error is reported even when a section
    // was bad. With the operands swapped, a section error would hide it.
    if (reader.run() && sectionsRead) {
        for (const HlslPass& pass : reader.passes) {
            const auto vertex = sections.stages.find({pass.name, Stage::Vertex});
            const auto fragment = sections.stages.find({pass.name, Stage::Fragment});
            // The stages are tested separately, so a pass lacking both gets two messages.
            if (vertex == sections.stages.end())
                messages.push_back(lineMessage(pass.line, "pass " + pass.name + " has no glsl vertex section"));
            if (fragment == sections.stages.end())
                messages.push_back(lineMessage(pass.line, "pass " + pass.name + " has no glsl fragment section"));
            if (vertex != sections.stages.end() && fragment != sections.stages.end())
                out.passes.push_back({pass.name, stageText(sections, vertex->second),
                                      stageText(sections, fragment->second), pass.states});
        }
        // The opposite check: with only P0 in the first technique, a section for P1 is an error,
        // which catches a misspelt pass name. A section for a pass of a later technique is
        // reported too.
        for (const auto& [key, section] : sections.stages) {
            const bool known = std::any_of(reader.passes.begin(), reader.passes.end(),
                                           [&name = key.first](const HlslPass& pass) { return pass.name == name; });
            if (!known)
                messages.push_back(lineMessage(section.line - 1, "glsl section names " + key.first
                                                                     + ", which is no pass of the first technique"));
        }
        out.parameters = reader.parameters;
        out.sharedParameters = reader.sharedParameters;
    }
    if (messages.empty())
        return true;
    // Passes that matched may already be in the result when a later one fails, so it is emptied to
    // keep the outcome all or nothing.
    out = {};
    errors = joined(messages);
    return false;
}

// Exact in case: "Technique" is not recognised and would be read as the type of a declaration,
// which then fails at the brace.
bool EffectSource::isTechniqueKeyword(const std::string& word)
{
    return word == "technique" || word == "technique9" || word == "technique10" || word == "technique11";
}

} // namespace platform::gfx

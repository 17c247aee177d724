/*
 * Turns the text of a script into a list of checked commands, or into one error message and no
 * commands. parseMovieScript goes line by line: splitCount looks at the first words to choose how
 * many to split off, splitWords cuts the line, and readLine fills a ScriptLine, handing mouse and
 * board lines to their own readers. A reader returns an empty string when the words fit and
 * otherwise says what the line takes. The counts in splitCount and the sizes the readers test
 * depend on each other, so a new command has to suit both.
 */
#include "MovieScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace qvdriver {

namespace {

constexpr std::int32_t MAX_LIMIT_SECONDS = 600;
constexpr std::int32_t MAX_SPEED = 16;
constexpr std::int32_t MAX_WAIT_STEPS = 1000000;
constexpr std::size_t MAX_TEXT_BYTES = 256;
// Window messages carry a pixel in 16 bits; no window of the game comes near this.
constexpr std::int32_t MAX_PIXEL = 16383;
constexpr std::int32_t MAX_MOUSE_STEPS = 10000;
constexpr std::int32_t MAX_WHEEL_NOTCHES = 100;
// A player holds no more of a resource than this.
constexpr std::int32_t MAX_RESOURCE = 6000;

// The line's words: the first `count` split at blanks, the rest of the line (trimmed) as one last word.
std::vector<std::string> splitWords(const std::string& line, std::size_t count)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    // Too few words is no error here: the loop returns what it found, and the readers judge by the
    // number of words.
    while (words.size() < count) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            return words;
        const std::size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
        if (at == std::string::npos)
            return words;
    }
    // The rest keeps its inner blanks: with a count of 2, "wait log two words" gives "wait", "log"
    // and "two words".
    const std::size_t first = line.find_first_not_of(" \t", at);
    if (first != std::string::npos)
        words.push_back(line.substr(first, line.find_last_not_of(" \t\r") + 1 - first));
    return words;
}

bool readNumber(const std::string& word, std::int32_t low, std::int32_t high, std::int32_t& number)
{
    const char* end = word.data() + word.size();
    // The whole word has to be the number: from_chars stops at the x of "12x", takes no leading
    // plus sign, and reports a value too large for 32 bits as an error. A number outside low and
    // high has been stored all the same, so callers may use it only when the result is true.
    const auto [stop, error] = std::from_chars(word.data(), end, number);
    return error == std::errc() && stop == end && number >= low && number <= high;
}

// A mouse line's words after "mouse": move, down, up or drag with their button, pixel and steps, or
// wheel with its notches.
std::string readMouseLine(const std::vector<std::string>& words, ScriptLine& line)
{
    using Action = ScriptLine::MouseAction;
    line.kind = ScriptLine::Kind::Mouse;
    const std::string& action = words.size() > 1 ? words[1] : std::string();
    const auto readButton = [&line](const std::string& word) {
        // Any word but right sets Left, even a wrong one; the false returned below is what refuses
        // it.
        line.mouseButton = word == "right" ? ScriptLine::MouseButton::Right : ScriptLine::MouseButton::Left;
        return word == "left" || word == "right";
    };
    // Reads the word at the index and the one after it without checking that they exist, so
    // callers test words.size() earlier in the same && chain.
    const auto readPixel = [&line, &words](std::size_t at) {
        return readNumber(words[at], 0, MAX_PIXEL, line.x) && readNumber(words[at + 1], 0, MAX_PIXEL, line.y);
    };
    const std::string range = " from 0 to " + std::to_string(MAX_PIXEL);
    if (action == "move") {
        line.mouseAction = Action::Move;
        // "mouse move 100 200" has four words and leaves line.number at its starting value; a
        // fifth word must be a step count of at least 1.
        const bool fits = (words.size() == 4 || words.size() == 5) && readPixel(2)
                          && (words.size() == 4 || readNumber(words[4], 1, MAX_MOUSE_STEPS, line.number));
        if (!fits)
            return "mouse move takes a pixel" + range + " and maybe steps from 1 to " + std::to_string(MAX_MOUSE_STEPS);
        return {};
    }
    if (action == "down" || action == "up") {
        line.mouseAction = action == "down" ? Action::Down : Action::Up;
        if (words.size() != 3 || !readButton(words[2]))
            return "mouse " + action + " takes left or right";
        return {};
    }
    if (action == "drag") {
        line.mouseAction = Action::Drag;
        const bool fits = words.size() == 6 && readButton(words[2]) && readPixel(3)
                          && readNumber(words[5], 1, MAX_MOUSE_STEPS, line.number);
        if (!fits)
            return "mouse drag takes left or right, a pixel" + range + " and steps from 1 to " +
                   std::to_string(MAX_MOUSE_STEPS);
        return {};
    }
    if (action == "wheel") {
        line.mouseAction = Action::Wheel;
        if (words.size() != 3 || !readNumber(words[2], -MAX_WHEEL_NOTCHES, MAX_WHEEL_NOTCHES, line.number) || line.number == 0)
            return "mouse wheel takes notches from -" + std::to_string(MAX_WHEEL_NOTCHES) + " to " +
                   std::to_string(MAX_WHEEL_NOTCHES) + ", not 0";
        return {};
    }
    return "mouse takes move, down, up, drag or wheel";
}

// A board line's words after "board": its aim, the kind, and a star or the amount to earn.
std::string readBoardLine(const std::vector<std::string>& words, ScriptLine& line)
{
    using Aim = ScriptLine::BoardAim;
    line.kind = ScriptLine::Kind::Board;
    const std::string& aim = words.size() > 1 ? words[1] : std::string();
    const auto readKind = [&line](const std::string& word, bool anyAllowed) {
        if (anyAllowed && word == "any") {
            line.blockKind = ScriptLine::ANY_KIND;
            return true;
        }
        const auto* const begin = std::begin(ScriptLine::BLOCK_KIND_WORDS);
        const auto* const found = std::find(begin, std::end(ScriptLine::BLOCK_KIND_WORDS), word);
        // The kind is the word's position in BLOCK_KIND_WORDS, so reordering that list changes the
        // numbers scripts produce. An unknown word leaves the list's length here, and the false
        // below refuses the line.
        line.blockKind = static_cast<std::int32_t>(found - begin);
        return found != std::end(ScriptLine::BLOCK_KIND_WORDS);
    };
    if (aim == "combo") {
        line.boardAim = Aim::Combo;
        // Only a fourth and last word can ask for a star. Any length other than three passes the
        // next test only with it, so words[2] exists by the time readKind reads it.
        line.withStar = words.size() == 4 && words[3] == "star";
        if ((words.size() != 3 && !line.withStar) || !readKind(words[2], true))
            return "board combo takes attack, defense, boost, disrupt or any, and maybe star";
        return {};
    }
    if (aim == "square") {
        line.boardAim = Aim::Square;
        return words.size() == 2 ? std::string() : "board square takes nothing more";
    }
    if (aim == "earn") {
        line.boardAim = Aim::Earn;
        if (words.size() != 4 || !readKind(words[2], false) || !readNumber(words[3], 1, MAX_RESOURCE, line.number))
            return "board earn takes attack, defense, boost or disrupt and an amount from 1 to " +
                   std::to_string(MAX_RESOURCE);
        return {};
    }
    return "board takes combo, square or earn";
}

// Fills the line from its words; an error text when they do not fit its kind.
std::string readLine(const std::vector<std::string>& words, ScriptLine& line)
{
    // Needs at least one word, which parseMovieScript ensures by skipping blank lines.
    const std::string& verb = words[0];
    const auto arity = [&words](std::size_t least, std::size_t most) {
        return words.size() >= least && words.size() <= most;
    };
    using Kind = ScriptLine::Kind;
    if (verb == "limit" || verb == "speed" || verb == "key" || verb == "pad" || verb == "press") {
        const bool isLimit = verb == "limit";
        const bool isSpeed = verb == "speed";
        line.kind = isLimit ? Kind::Limit : isSpeed ? Kind::Speed : verb == "key" ? Kind::Key
                                                    : verb == "pad" ? Kind::Pad : Kind::Press;
        // limit and speed start from 1, the other three from 0: "speed 0" is refused while "key 0"
        // is accepted.
        const std::int32_t high = isLimit ? MAX_LIMIT_SECONDS : isSpeed ? MAX_SPEED : 255;
        if (!arity(2, 2) || !readNumber(words[1], isLimit || isSpeed ? 1 : 0, high, line.number))
            return verb + " takes one number from " + (isLimit || isSpeed ? "1" : "0") + " to " + std::to_string(high);
        return {};
    }
    if (verb == "lockstep") {
        line.kind = Kind::Lockstep;
        return arity(1, 1) ? std::string() : "lockstep takes nothing more";
    }
    if (verb == "draw") {
        line.kind = Kind::Draw;
        if (!arity(2, 2) || (words[1] != "off" && words[1] != "on"))
            return "draw takes off or on";
        line.number = words[1] == "on" ? 1 : 0;
        return {};
    }
    if (verb == "shot") {
        line.kind = Kind::Shot;
        // splitWords yields no empty words, so a name has 1 to 64 characters. isalnum is undefined
        // for negative values other than EOF, hence the cast to unsigned char.
        const bool named = arity(2, 2) && words[1].size() <= 64 &&
                           std::all_of(words[1].begin(), words[1].end(), [](char c) {
                               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
                           });
        if (!named)
            return "shot takes a name of letters, digits, '-' and '_'";
        line.name = words[1];
        return {};
    }
    if (verb == "mouse")
        return readMouseLine(words, line);
    if (verb == "board")
        return readBoardLine(words, line);
    if (verb == "answer") {
        line.kind = Kind::Answer;
        const bool off = arity(3, 3) && words[2] == "off";
        if (off)
            line.number = ScriptLine::NO_ANSWER;
        if (!off && (!arity(3, 3) || !readNumber(words[2], 0, 255, line.number)))
            return "answer takes a movie and a key code from 0 to 255, or off";
        line.movie = words[1];
        return {};
    }
    if (verb == "hide") {
        line.kind = Kind::Hide;
        if (!arity(2, 2) || words[1].find_first_of(" \t") != std::string::npos)
            return "hide takes a movie";
        line.movie = words[1];
        return {};
    }
    if (verb == "text") {
        line.kind = Kind::Text;
        // splitCount splits off only the verb, so words[1] is the whole rest of the line, inner
        // blanks included. The limit counts bytes, so a UTF-8 character outside ASCII uses up two
        // to four of them.
        if (!arity(2, 2) || words[1].size() > MAX_TEXT_BYTES)
            return "text takes up to " + std::to_string(MAX_TEXT_BYTES) + " bytes of characters";
        line.text = words[1];
        return {};
    }
    if (verb == "send" || verb == "call") {
        line.kind = verb == "send" ? Kind::Send : Kind::Call;
        if (!arity(3, 4))
            return verb + " takes a movie, a name and maybe a text";
        line.movie = words[1];
        line.name = words[2];
        line.text = words.size() > 3 ? words[3] : std::string();
        return {};
    }
    // A lone "wait" also ends here, because words[1] is read next.
    if (verb != "wait" || words.size() < 2)
        return "unknown line";
    const std::string& what = words[1];
    if (what == "steps") {
        line.kind = Kind::WaitSteps;
        if (!arity(3, 3) || !readNumber(words[2], 0, MAX_WAIT_STEPS, line.number))
            return "wait steps takes one number from 0 to " + std::to_string(MAX_WAIT_STEPS);
    } else if (what == "drawn") {
        line.kind = Kind::WaitDrawn;
        if (!arity(2, 2))
            return "wait drawn takes nothing more";
    } else if (what == "shown") {
        line.kind = Kind::WaitShown;
        if (!arity(3, 3))
            return "wait shown takes a movie";
        line.movie = words[2];
    } else if (what == "call") {
        line.kind = Kind::WaitCall;
        // The text is optional and comes last, so words[4] holds everything after the method,
        // blanks included.
        if (!arity(4, 5))
            return "wait call takes a movie, a method and maybe a text";
        line.movie = words[2];
        line.name = words[3];
        line.text = words.size() > 4 ? words[4] : std::string();
    } else if (what == "log") {
        line.kind = Kind::WaitLog;
        if (!arity(3, 3))
            return "wait log takes a text";
        line.text = words[2];
    } else {
        return "unknown wait";
    }
    return {};
}

// How many words a line's verb splits before the rest is one text.
std::size_t splitCount(const std::string& line)
{
    const std::vector<std::string> head = splitWords(line, 2);
    if (head.empty())
        return 0;
    if (head[0] == "send" || head[0] == "call")
        return 3;
    if (head[0] == "text")
        return 1;
    // Every word of a mouse line is its own; one past the longest leaves extra words to be refused.
    if (head[0] == "mouse")
        return 7;
    if (head[0] == "board")
        return 5;
    if (head[0] == "answer")
        return 4;
    // call and log end in free text, so their split stops right before it. The other waits get 3,
    // which keeps a surplus word apart: "wait shown a b" yields four words and is refused.
    if (head[0] == "wait" && head.size() > 1)
        return head[1] == "call" ? 4 : head[1] == "log" ? 2 : 3;
    // Serves the verbs with at most one word after them, and unknown ones: "key 13 x" gives three
    // words, which arity(2, 2) refuses.
    return 2;
}

} // namespace

MovieScript parseMovieScript(const std::string& text)
{
    MovieScript script;
    std::istringstream input(text);
    std::string source;
    std::int32_t number = 0;
    while (std::getline(input, source)) {
        // Blank and comment lines count too, so the number matches the line's place in the text.
        ++number;
        // getline cuts at the newline only. A carriage return left by Windows line endings would
        // stick to the last word and make "lockstep" an unknown verb.
        if (!source.empty() && source.back() == '\r')
            source.pop_back();
        const std::vector<std::string> words = splitWords(source, splitCount(source));
        // A # opens a comment only as the first character after any blanks: "key 13 # enter" is
        // refused for its extra words, and in a text line the # is part of the text.
        if (words.empty() || words[0].front() == '#')
            continue;
        ScriptLine line;
        line.lineNumber = number;
        line.source = source;
        const std::string error = readLine(words, line);
        if (!error.empty()) {
            script.error = "line " + std::to_string(number) + ": " + error + ": " + source;
            script.lines.clear();
            return script;
        }
        script.lines.push_back(std::move(line));
    }
    return script;
}

} // namespace qvdriver

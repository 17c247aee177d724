/*
 * Runs small movies through loading, method calls, playback, input and drawing, and checks what
 * comes out. The fixture's load() builds a movie's bytes, puts them in the in-memory opener, and
 * has the loader read and parse them into a definition, from which it starts an instance on its
 * first frame. Commands the movie sends come back through the recording handler that SetUp gives
 * the loader. A translator or a render config must be set on the loader before the load it is
 * meant for, so the tests that need one do that first.
 */
#include "platform/gfx/Device.h"
#include "platform/gfx/Surface.h"
#include "platform/gui/CommandHandler.h"
#include "platform/gui/FileOpener.h"
#include "platform/gui/Loader.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieParser.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Renderer.h"
#include "platform/gui/Translator.h"
#include "support/MovieFiles.h"
#include "support/ScopedGuiMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace platform::gui;
using testsupport::MovieSource;

namespace {

// The tests lean on details here: the last font's name ends in a blank that must survive parsing,
// and the two "send Ping" lines add commands to a method already declared, so there are four
// methods, not six. "frame 2" needs a movie of at least two frames.
const std::string BODY = "var name nobody\n"
                          "var score 0\n"
                          "text title $Title\n"
                          "text plain Zażółć\n"
                          "method SetName nothing\n"
                          "set SetName name\n"
                          "method GetName variable name\n"
                          "method Version value 1.2\n"
                          "method Ping nothing\n"
                          "send Ping Pong back again\n"
                          "send Ping Quiet\n"
                          "frame 2 PlaySound sfx/ui/tick\n"
                          "key 13 Accept\n"
                          "click Clicked here\n"
                          "font Teen\n"
                          "font AlphaFridgeMagnets \n";

// Serves files by their exact path. An unknown path fails and leaves the caller's bytes as they
// were.
class MemoryOpener : public FileOpener {
public:
    bool openFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override
    {
        const auto found = files.find(path);
        if (found == files.end())
            return false;
        // Hands over up to one byte more than the limit, so a file that is too large can be told
        // from one that just fits: with a limit of 10, a file of 25 bytes gives 11 and a file of
        // 10 gives 10.
        bytes.assign(found->second.begin(), found->second.begin() + static_cast<std::ptrdiff_t>(
                                                                            std::min(found->second.size(), maxBytes + 1)));
        return true;
    }
    std::map<std::string, std::vector<std::uint8_t>> files;
};

class RecordingHandler : public CommandHandler {
public:
    void callback(MovieView& view, const std::string& command, const std::string& argument) override
    {
        // Recorded before the hook runs, so the command is kept even when the hook drops the view.
        received.emplace_back(command, argument);
        // Calling an empty std::function throws, and most tests set no hook.
        if (onCommand)
            onCommand(view);
    }
    std::vector<std::pair<std::string, std::string>> received;
    std::function<void(MovieView&)> onCommand;
};

class PrefixTranslator : public Translator {
public:
    std::uint32_t getCaps() const override { return 7; }
    bool translate(std::u16string& result, const std::u16string& key) override
    {
        // The empty check must come first, as key[0] is read next. On false the result is left
        // alone, and the movie shows the text as written.
        if (key.empty() || key[0] != u'$')
            return false;
        // "$Title" becomes "<Title>", which can't be mistaken for the untranslated key.
        result = u"<" + key.substr(1) + u">";
        return true;
    }
};

class MoviePlayerTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so files and received commands don't carry
    // over from one to the next.
    void SetUp() override
    {
        m_loader.setFileOpener(m_opener);
        m_loader.setCommandHandler(m_handler);
    }

    // Each load replaces the file at the same path. Gives null when the loader refuses the movie;
    // its lastError() then says why. The definition's own pointer ends here, so tests that call
    // definition() rely on the view to keep it alive.
    std::shared_ptr<MovieView> load(const MovieSource& source)
    {
        m_opener->files["data/gui/Test.gfx"] = testsupport::movieBytes(source);
        const std::shared_ptr<MovieDef> movie = m_loader.createMovie("data/gui/Test.gfx", 0);
        return movie ? movie->createInstance(MovieDef::FirstFrame::RunNow) : nullptr;
    }

    std::shared_ptr<MemoryOpener> m_opener = std::make_shared<MemoryOpener>();
    std::shared_ptr<RecordingHandler> m_handler = std::make_shared<RecordingHandler>();
    Loader m_loader;
};

} // namespace

TEST_F(MoviePlayerTest, PlainAndCompressedBodiesLoadTheSameMovie)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        MovieSource source;
        source.body = BODY;
        source.compressed = compressed;
        // Set to false so that the check on getVisible() shows the header's value reaching the
        // instance.
        source.visible = false;
        const auto view = load(source);
        ASSERT_NE(view, nullptr) << m_loader.lastError();
        const MovieDef& movie = view->definition();
        EXPECT_EQ(movie.getWidth(), 512);
        EXPECT_EQ(movie.getHeight(), 256);
        EXPECT_EQ(movie.getFrameCount(), 10);
        EXPECT_FALSE(view->getVisible());
        EXPECT_EQ(view->getVariable("name"), u"nobody");
        EXPECT_EQ(view->getText("plain"), u"Zażółć");
        EXPECT_EQ(movie.data().fonts, (std::vector<std::string>{"Teen", "AlphaFridgeMagnets "}));
        EXPECT_EQ(movie.data().methods.size(), 4u);
    }
}

TEST_F(MoviePlayerTest, BadFilesAreRefusedWithAReason)
{
    // A good header without its body line; the cases below add one of their own. It states 10
    // frames, which makes "frame 11" the first one past the end.
    const std::string header = testsupport::movieHeader(MovieSource());
    // Eight bytes long, so "body zlib 8" states the right size for it, while 4 and 9 are too small
    // and too large.
    const std::string body = "var a 1\n";
    const std::string packed = testsupport::zlibCompress(body);
    struct Case {
        const char* what;
        std::string text;
    };
    // The zero byte case gives its length, 10 for "body text\n" and 9 for the rest, because a
    // string built from the bare literal would end at the zero and lose the fault it is there to
    // carry.
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "\x89PNG\r\n\x1a\n garbage"},
        {"cut short in the header", header.substr(0, header.size() - 4)},
        {"no body line", header},
        {"absurd size", "QVMOVIE 1\nsize 100000 256\nrate 25\nframes 10\nbody text\n"},
        {"negative size", "QVMOVIE 1\nsize -5 256\nrate 25\nframes 10\nbody text\n"},
        {"no frames", "QVMOVIE 1\nsize 5 5\nrate 25\nframes 0\nbody text\n"},
        {"rate not a number", "QVMOVIE 1\nsize 5 5\nrate nan\nframes 2\nbody text\n"},
        {"rate infinite", "QVMOVIE 1\nsize 5 5\nrate inf\nframes 2\nbody text\n"},
        {"missing rate", "QVMOVIE 1\nsize 5 5\nframes 2\nbody text\n"},
        {"unknown body line", header + "body text\nexplode now\n"},
        {"frame past the end", header + "body text\nframe 11 Late\n"},
        {"key code out of range", header + "body text\nkey 300 Enter\n"},
        {"set of an undeclared variable", header + "body text\nmethod M nothing\nset M missing\n"},
        {"method returning an undeclared variable", header + "body text\nmethod M variable missing\n"},
        {"method declared twice", header + "body text\nmethod M nothing\nmethod M nothing\n"},
        {"zero byte in the body", header + std::string("body text\nvar a 1\0\n", 19)},
        {"body that does not inflate", header + "body zlib 8\nnot zlib at all"},
        {"body cut short", header + "body zlib 8\n" + packed.substr(0, packed.size() / 2)},
        {"body inflating past its size", header + "body zlib 4\n" + packed},
        {"body inflating short of its size", header + "body zlib 9\n" + packed},
        {"stated size too large", header + "body zlib 999999999\n" + packed},
        {"too many entries", header + "body text\n" + [] {
             std::string lines;
             // Runs up to and including the limit, which makes one entry too many.
             for (std::size_t i = 0; i <= MovieParser::MAX_ENTRIES; ++i)
                 lines += "var v" + std::to_string(i) + " 0\n";
             return lines;
         }()},
        {"file too large", header + "body text\n# " + std::string(MovieParser::MAX_FILE_BYTES, 'x') + "\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<std::uint8_t> bytes(test.text.begin(), test.text.end());
        MovieData data;
        std::string error;
        // Each case goes through the parser alone, which must give a reason, and then through the
        // loader, which must give no movie.
        EXPECT_FALSE(MovieParser::parse(bytes, data, error));
        EXPECT_FALSE(error.empty());
        m_opener->files["bad.gfx"] = bytes;
        EXPECT_EQ(m_loader.createMovie("bad.gfx", 0), nullptr);
    }
    EXPECT_EQ(m_loader.createMovie("missing.gfx", 0), nullptr);
    // The file is there in the fixture's opener, but this loader was given none: it must answer
    // null as well.
    Loader withoutOpener;
    EXPECT_EQ(withoutOpener.createMovie("bad.gfx", 0), nullptr);
}

TEST_F(MoviePlayerTest, TextsGoThroughTheTranslatorOfTheirLoad)
{
    MovieSource source;
    source.body = BODY;
    // Without a translator the key itself is shown.
    EXPECT_EQ(load(source)->getText("title"), u"$Title");
    m_loader.setTranslator(std::make_shared<PrefixTranslator>());
    const auto view = load(source);
    EXPECT_EQ(view->getText("title"), u"<Title>");
    // The translator turns this text down as it has no "$", so it stays as written. A name the
    // movie doesn't declare gives nullopt, not an empty text.
    EXPECT_EQ(view->getText("plain"), u"Zażółć");
    EXPECT_EQ(view->getText("missing"), std::nullopt);
}

TEST_F(MoviePlayerTest, MethodCallsCheckTheirFormatAndAnswerAsDeclared)
{
    MovieSource source;
    source.body = BODY;
    const auto view = load(source);
    std::optional<std::u16string> result;

    struct Case {
        const char* method;
        const char* format;
        std::vector<Value> arguments;
        bool succeeds;
    };
    // A call succeeds when the format's codes match the arguments in number and in exact type: %u
    // takes no signed 7 and %ls no narrow string. Codes may be parted by a comma or by a blank.
    const Case cases[] = {
        {"SetName", "%ls", {std::u16string(u"Łukasz")}, true},
        {"SetName", "%ls, %ls", {std::u16string(u"a"), std::u16string(u"b")}, true},
        {"SetName", "%f", {2.5}, true},
        {"SetName", "%u", {std::uint32_t{7}}, true},
        {"SetName", "%d %s %b", {std::int32_t{-7}, std::string("x"), true}, true},
        {"SetName", "", {}, true},
        {"SetName", "%ls", {std::string("narrow")}, false},
        {"SetName", "%u", {std::int32_t{7}}, false},
        {"SetName", "%f", {std::uint32_t{7}}, false},
        {"SetName", "%ls, %ls", {std::u16string(u"only one")}, false},
        {"SetName", "%ls", {std::u16string(u"a"), std::u16string(u"b")}, false},
        {"SetName", "%q", {std::int32_t{1}}, false},
        {"SetName", "%l", {std::u16string(u"a")}, false},
        {"Missing", "", {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.method) + " " + test.format);
        EXPECT_EQ(view->invoke(test.method, test.format, test.arguments, result), test.succeeds);
        // SetName is declared to return nothing, so the result stays empty whether or not the call
        // succeeds.
        EXPECT_FALSE(result.has_value());
        ASSERT_FALSE(view->methodCalls().empty());
        // Refused calls are recorded too, with their arguments.
        EXPECT_EQ(view->methodCalls().back().arguments, test.arguments);
        EXPECT_EQ(view->methodCalls().back().succeeded, test.succeeds);
    }

    // The variable takes the whole formatted text, separator included: "%ls, %ls" with Ann and hi
    // gives "Ann, hi".
    ASSERT_TRUE(view->invoke("SetName", "%ls, %ls", {std::u16string(u"Ann"), std::u16string(u"hi")}, result));
    ASSERT_TRUE(view->invoke("GetName", "", {}, result));
    EXPECT_EQ(result, u"Ann, hi");
    ASSERT_TRUE(view->invoke("Version", "", {}, result));
    EXPECT_EQ(result, u"1.2");

    // The result still holds "1.2" from the call before, so this also checks that a method
    // returning nothing clears it.
    ASSERT_TRUE(view->invoke("Ping", "", {}, result));
    EXPECT_FALSE(result.has_value());
    using Sent = std::vector<std::pair<std::string, std::string>>;
    // The first word after the method's name is the command and the rest its argument, which is
    // empty for Quiet.
    EXPECT_EQ(m_handler->received, (Sent{{"Pong", "back again"}, {"Quiet", ""}}));
    EXPECT_EQ(view->sentCommands(), m_handler->received);

    // Puts the variables back to their declared values; the name was "Ann, hi" until here.
    view->restart();
    EXPECT_EQ(view->getVariable("name"), u"nobody");
}

TEST_F(MoviePlayerTest, PlaybackRunsFrameCommandsWithinTheCatchUpLimit)
{
    MovieSource source;
    source.body = BODY;
    // Ten frames a second, so each frame lasts 0.1 seconds: the first 0.05 stays on frame 1, the
    // second completes the frame.
    source.rate = 10.0f;
    source.frames = 3;
    const auto view = load(source);
    using Sent = std::vector<std::pair<std::string, std::string>>;

    EXPECT_NEAR(view->advance(0.05f, 1), 0.05f, 1e-5f);
    EXPECT_EQ(view->currentFrame(), 1);
    EXPECT_NEAR(view->advance(0.05f, 1), 0.1f, 1e-5f);
    EXPECT_EQ(view->currentFrame(), 2);
    EXPECT_EQ(m_handler->received, (Sent{{"PlaySound", "sfx/ui/tick"}}));

    // Over three frames of time with one frame of catch-up: one frame on, the whole frames left dropped.
    view->advance(0.35f, 1);
    EXPECT_EQ(view->currentFrame(), 3);
    // Had the two dropped frames been kept, this would step four frames and end on 1, not 2.
    view->advance(0.2f, 5);
    EXPECT_EQ(view->currentFrame(), 2); // 3 -> 1 -> 2, wrapping at the end
    // Frame 2 was entered a second time after the wrap, so its command was sent again.
    EXPECT_EQ(m_handler->received.size(), 2u);

    view->setPause(true);
    view->advance(1.0f, 10);
    EXPECT_EQ(view->currentFrame(), 2);
    view->setPause(false);
    for (const float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        view->advance(bad, 10);
    EXPECT_EQ(view->currentFrame(), 2);
    // Two calls of 0.05, then 0.35, 0.2, the paused one and the three bad times: calls that move
    // nothing are recorded as well.
    EXPECT_EQ(view->advances().size(), 8u);
}

TEST_F(MoviePlayerTest, InputAndTestsMakeTheMovieSendCommands)
{
    MovieSource source;
    source.body = BODY;
    auto view = load(source);
    InputEvent key;
    key.type = EventType::KeyDown;
    key.keyCode = 13;
    view->handleEvent(key);
    key.type = EventType::KeyUp;
    view->handleEvent(key);
    InputEvent click;
    click.type = EventType::MouseDown;
    view->handleEvent(click);
    view->sendCommand("Anything", "at all");
    using Sent = std::vector<std::pair<std::string, std::string>>;
    // The key's release sends nothing, though it counts among the three events checked next. A
    // command sent directly is not an event.
    EXPECT_EQ(m_handler->received, (Sent{{"Accept", ""}, {"Clicked", "here"}, {"Anything", "at all"}}));
    EXPECT_EQ(view->events().size(), 3u);

    // A handler that drops the last owner of the view: the sending call keeps it alive.
    std::shared_ptr<MovieView> owner = view;
    // A weak pointer, so that watching the view doesn't keep it alive.
    const std::weak_ptr<MovieView> watch = view;
    m_handler->onCommand = [&owner](MovieView&) { owner.reset(); };
    // Leaves owner as the last one; the click's command then resets it through the hook while
    // handleEvent is still running.
    view.reset();
    owner->handleEvent(click);
    EXPECT_TRUE(watch.expired());
}

TEST_F(MoviePlayerTest, RendererDrawsOnTheDeviceBetweenVideoModes)
{
    auto device = std::make_shared<platform::gfx::Device>(1, platform::gfx::DeviceSettings{}, platform::gfx::DeviceCaps{});
    auto renderer = Renderer::create();
    ASSERT_NE(renderer, nullptr);
    auto config = std::make_shared<RenderConfig>();
    config->renderer = renderer;
    // Must be set before the load, as the view draws with the config its movie was loaded with.
    m_loader.setRenderConfig(config);
    MovieSource source;
    const auto view = load(source);

    // Refused without a device, yet it still shows up in the recorded calls below. The display
    // that follows has nothing to draw on and is recorded as not drawn.
    EXPECT_FALSE(renderer->setDependentVideoMode(nullptr, {}, 1, nullptr));
    view->display();
    ASSERT_TRUE(renderer->setDependentVideoMode(device.get(), {}, 1, nullptr));
    // Setting the video mode makes one resource in the default pool; resetVideoMode() must let it
    // go, which the count of 0 further down checks.
    EXPECT_EQ(device->liveResourceCount(platform::gfx::Pool::Default), 1u);
    ASSERT_EQ(device->beginScene(), platform::gfx::Result::Ok);
    Viewport viewport;
    viewport.left = 10;
    viewport.width = 100;
    viewport.height = 50;
    view->setViewport(viewport);
    view->display();
    ASSERT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(device->getViewport().x, 10u);
    device->clearRecords(); // the draw record holds the buffer too
    renderer->resetVideoMode();
    view->display();
    EXPECT_EQ(device->liveResourceCount(platform::gfx::Pool::Default), 0u);

    using Call = Renderer::Call;
    EXPECT_EQ(renderer->calls(), (std::vector<Call>{Call::SetDependentVideoMode, Call::SetDependentVideoMode,
                                                    Call::ResetVideoMode}));
    ASSERT_EQ(renderer->displays().size(), 3u);
    EXPECT_FALSE(renderer->displays()[0].drawn);
    EXPECT_TRUE(renderer->displays()[1].drawn);
    EXPECT_EQ(renderer->displays()[1].viewport, viewport);
    EXPECT_EQ(renderer->displays()[1].movie, "data/gui/Test.gfx");
    EXPECT_FALSE(renderer->displays()[2].drawn);
    // Counts every display() call, including the two that drew nothing.
    EXPECT_EQ(view->displayCount(), 3u);

    // Comes last, since the renderer used above had to be created before creation is made to fail.
    const testsupport::ScopedGuiMachine failing;
    failing->failCreateRenderer = true;
    EXPECT_EQ(Renderer::create(), nullptr);
}

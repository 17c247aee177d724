#include "platform/gui/MovieView.h"

#include "platform/gui/CommandHandler.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/Renderer.h"

#include <algorithm>
#include <cmath>

namespace platform::gui {

namespace {

template <typename Record>
void keepRecent(std::vector<Record>& records)
{
    if (records.size() >= MovieView::MAX_RECORDS)
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2));
}

std::u16string joinedText(const std::vector<Value>& arguments)
{
    std::u16string text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i != 0)
            text += u", ";
        text += valueText(arguments[i]);
    }
    return text;
}

} // namespace

MovieView::MovieView(std::shared_ptr<MovieDef> definition)
    : m_definition(std::move(definition)), m_variables(m_definition->data().variables), m_visible(m_definition->data().visible)
{
    m_viewport.bufferWidth = m_definition->getWidth();
    m_viewport.bufferHeight = m_definition->getHeight();
    m_viewport.width = m_definition->getWidth();
    m_viewport.height = m_definition->getHeight();
}

void MovieView::restart()
{
    m_variables = m_definition->data().variables;
    m_frameTime = 0.0f;
    enterFrame(1);
}

void MovieView::setBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    m_backgroundColor = static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
                        static_cast<std::uint32_t>(green) << 8 | blue;
}

float MovieView::advance(float deltaTime, std::uint32_t catchUpFrames)
{
    const auto keepAlive = shared_from_this();
    keepRecent(m_advances);
    m_advances.push_back({deltaTime, catchUpFrames});
    const float frameDuration = 1.0f / m_definition->getFrameRate();
    if (m_paused)
        return frameDuration;
    if (std::isfinite(deltaTime) && deltaTime > 0.0f)
        m_frameTime += deltaTime;

    const std::uint32_t maxFrames = std::max<std::uint32_t>(catchUpFrames, 1);
    for (std::uint32_t played = 0; played < maxFrames && m_frameTime >= frameDuration; ++played) {
        m_frameTime -= frameDuration;
        const std::int32_t next = m_frame >= m_definition->getFrameCount() ? 1 : m_frame + 1;
        enterFrame(next);
    }
    if (m_frameTime >= frameDuration)
        m_frameTime = std::fmod(m_frameTime, frameDuration);
    return std::max(frameDuration - m_frameTime, 0.0f);
}

void MovieView::enterFrame(std::int32_t frame)
{
    m_frame = frame;
    const auto [first, last] = m_definition->data().frameCommands.equal_range(frame);
    for (auto command = first; command != last; ++command)
        sendCommand(command->second.command, command->second.argument);
}

void MovieView::handleEvent(const InputEvent& event)
{
    const auto keepAlive = shared_from_this();
    keepRecent(m_events);
    m_events.push_back(event);
    const MovieData& data = m_definition->data();
    if (event.type == EventType::KeyDown) {
        const auto [first, last] = data.keyCommands.equal_range(event.keyCode);
        for (auto command = first; command != last; ++command)
            sendCommand(command->second.command, command->second.argument);
    } else if (event.type == EventType::MouseDown) {
        for (const CommandDefinition& command : data.clickCommands)
            sendCommand(command.command, command.argument);
    }
}

void MovieView::notifyMouseState(std::int32_t x, std::int32_t y, std::uint32_t buttons)
{
    keepRecent(m_mouseStates);
    m_mouseStates.push_back({x, y, buttons});
}

bool MovieView::invoke(const std::string& method, const std::string& format, const std::vector<Value>& arguments,
                       std::optional<std::u16string>& result)
{
    const auto keepAlive = shared_from_this();
    result.reset();
    keepRecent(m_methodCalls);
    m_methodCalls.push_back({method, format, arguments, false});
    const auto found = m_definition->data().methods.find(method);
    if (found == m_definition->data().methods.end() || !matchesFormat(format, arguments))
        return false;
    m_methodCalls.back().succeeded = true;

    const MethodDefinition& definition = found->second;
    if (!definition.setsVariable.empty())
        m_variables[definition.setsVariable] = joinedText(arguments);
    if (definition.returns == MethodDefinition::Returns::Text)
        result = definition.value;
    else if (definition.returns == MethodDefinition::Returns::Variable)
        result = m_variables[definition.variable];
    for (const CommandDefinition& command : definition.sends)
        sendCommand(command.command, command.argument);
    return true;
}

void MovieView::display()
{
    ++m_displayCount;
    if (const std::shared_ptr<Renderer>& renderer = m_definition->renderConfig().renderer)
        renderer->display(m_definition->getPath(), m_viewport);
}

void MovieView::sendCommand(const std::string& command, const std::string& argument)
{
    const auto keepAlive = shared_from_this();
    keepRecent(m_sentCommands);
    m_sentCommands.emplace_back(command, argument);
    if (const std::shared_ptr<CommandHandler>& handler = m_definition->commandHandler())
        handler->callback(*this, command, argument);
}

std::optional<std::u16string> MovieView::getVariable(const std::string& name) const
{
    const auto found = m_variables.find(name);
    if (found == m_variables.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::u16string> MovieView::getText(const std::string& name) const
{
    for (const auto& [textName, text] : m_definition->data().texts) {
        if (textName == name)
            return text;
    }
    return std::nullopt;
}

void MovieView::clearRecords()
{
    m_events.clear();
    m_mouseStates.clear();
    m_methodCalls.clear();
    m_advances.clear();
    m_sentCommands.clear();
    m_displayCount = 0;
}

} // namespace platform::gui

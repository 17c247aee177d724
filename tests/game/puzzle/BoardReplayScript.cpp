/*
 * Plays a seeded random script against a client PuzzleModel and keeps a second Board, the host's
 * copy, which learns of the client's play only through the actions sent. clientTick() rolls one
 * event and updates the model; what the model sends leaves through Link::send() to the transport,
 * and the test hands it back to receive(), which decodes and queues it for serverTick(). Fills
 * take their seed from m_announcedSeeds, filled by the script and drained by receive() in the same
 * order. The two checksums then show whether the boards still agree.
 */
#include "BoardReplayScript.h"

#include "engine/network/NetworkMessage.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/GameMessages.h"
#include "game/puzzle/BoardAction.h"
#include "game/puzzle/BoardActionMessage.h"
#include "game/puzzle/BoardFillAction.h"

#include <map>

namespace qv {

using tamsic::network::NetworkMessage;

namespace {

constexpr std::int32_t SIZE = 6;
constexpr std::uint8_t PLAYER_ID = 3;

} // namespace

class BoardReplayScript::Link : public GameClientLink {
public:
    explicit Link(BoardReplayScript& owner) : m_owner(owner) {}

    void send(const NetworkMessage& message, tamsic::network::SendMode) override
    {
        // Counted before the transport runs, because the transport may call receive() before it
        // returns and the received count would then run ahead.
        ++m_owner.m_sent;
        m_owner.m_transport(message);
    }
    Player* getLocalPlayer() const override { return &m_owner.m_clientPlayer; }
    void addMessageHandler(std::uint32_t id, MessageHandler handler) override
    {
        handlers[id].push_back(std::move(handler));
    }

    std::map<std::uint32_t, std::vector<MessageHandler>> handlers;

private:
    BoardReplayScript& m_owner;
};

// The link and both players are declared before m_model, so they exist when the model is built and
// outlive it.
BoardReplayScript::BoardReplayScript(std::uint32_t scriptSeed, Transport transport)
    : m_script(scriptSeed), m_transport(std::move(transport)), m_link(std::make_unique<Link>(*this)),
      m_clientPlayer(L"Client", PLAYER_ID, 0, Player::Seat::Guest, Player::Kind::Human),
      m_serverPlayer(L"Client", PLAYER_ID, 0, Player::Seat::Guest, Player::Kind::Human),
      m_model([this] { return m_link.get(); })
{
    m_clientPlayer.setBoardLock(false, 0);
    BoardSettings settings{.width = SIZE, .height = SIZE, .numElementsToCombo = 4, .starElementDuration = 3.0f};
    m_model.init(settings);
    // Set only after the model has taken its settings, so the flag is meant for the host's board
    // alone.
    settings.isServer = true;
    m_serverBoard = std::make_unique<Board>(settings);
    m_serverQueue = std::make_unique<BoardActionQueue>(*m_serverBoard, nullptr, &m_serverPlayer);
    // The seed must be listed before its fill can arrive, because receive() takes seeds from the
    // front.
    m_announcedSeeds.push_back(1);
    m_model.fillBoard(1, 0.0f);
}

// Defined here because deleting through unique_ptr<Link> needs the complete Link type.
BoardReplayScript::~BoardReplayScript() = default;

void BoardReplayScript::deliverToClient(const NetworkMessage& message)
{
    const NetworkMessage arrived(message.getId(), 0, 0, message.getData(), message.getDataSize());
    for (auto& handler : m_link->handlers[arrived.getId()])
        handler(arrived);
}

void BoardReplayScript::scriptStep()
{
    const auto roll = [this](std::int32_t below) {
        return static_cast<std::int32_t>(m_script() % static_cast<std::uint32_t>(below));
    };
    // One roll picks the event: 0 to 249 a gesture, 250 to 399 an explosion, then narrow bands for
    // host messages and new rounds. From 438 up nothing happens, so about 56% of ticks only update
    // the model.
    const std::int32_t choice = roll(1000);
    if (choice < 250) {
        if (!m_model.beginMove())
            return;
        const bool rows = roll(2) == 0;
        const std::int32_t line = roll(SIZE);
        // roll(5) gives 0 to 4 and the loop also runs at 0, so a gesture has one to five steps.
        for (std::int32_t step = roll(5); step >= 0; --step) {
            if (rows)
                m_model.moveRow(line, roll(2) == 0 ? SlideDirection::Left : SlideDirection::Right);
            else
                m_model.moveColumn(line, roll(2) == 0 ? SlideDirection::Up : SlideDirection::Down);
        }
        m_model.endMove();
    } else if (choice < 400) {
        m_model.explode();
    } else if (choice < 415) {
        NetworkMessage message(msg::Game_PlayerBoardAddStars);
        message.writeBool(roll(5) == 0);
        message.writeInt32(1 + roll(3));
        deliverToClient(message);
    } else if (choice < 420) {
        deliverToClient(NetworkMessage(msg::Game_AddPoisonBlock));
    } else if (choice < 428) {
        NetworkMessage message(msg::Game_PlayerResourceAbilityStarted);
        message.writeInt32(0);
        message.writeInt16(0);
        message.writeFloat(10.0f);
        message.writeInt8(PLAYER_ID);
        // Stops at 4, since a region placed at index 5 would reach past the edge of the six-cell
        // board.
        message.writeInt32(roll(SIZE - 1));
        message.writeInt32(roll(SIZE - 1));
        m_model.onAbilityStarted(ResourceAbilityType::StarGenerator, 1, message);
    } else if (choice < 432) {
        NetworkMessage message(msg::Game_PlayerResourceAbilityEnded);
        m_model.onAbilityEnded(ResourceAbilityType::StarGenerator, 1, message);
    } else if (choice < 436) {
        NetworkMessage message(msg::Game_PlayerResourceAbilityStarted);
        message.writeInt32(0);
        message.writeInt16(0);
        message.writeInt8(0);
        message.writeInt8(PLAYER_ID);
        message.writeInt8(roll(3));
        message.writeInt32(1);
        m_model.onAbilityStarted(ResourceAbilityType::PuzzleLock, 2, message);
    } else if (choice < 438) {
        // A new round: the host announces a seed and both sides fill from it.
        const auto seed = static_cast<std::uint32_t>(m_script());
        m_announcedSeeds.push_back(seed);
        m_model.fillBoard(seed, roll(2) == 0 ? 0.0f : 0.4f);
    }
}

void BoardReplayScript::clientTick()
{
    scriptStep();
    m_model.update(STEP);
}

void BoardReplayScript::receive(const NetworkMessage& message)
{
    ++m_received;
    auto action = BoardActionMessage::read(message, *m_serverBoard);
    if (!action) {
        ++m_refused;
        return;
    }
    if (action->code() == BoardActionCode::Fill && !m_announcedSeeds.empty()) {
        // The host fills with its announced seed for that round.
        const auto fill = std::make_shared<BoardFillAction>(m_announcedSeeds.front(),
                                                            std::static_pointer_cast<BoardFillAction>(action)->getFillTime());
        // Each fill uses up one seed, so a lost or reordered fill would pair the later ones with
        // the wrong seeds.
        m_announcedSeeds.pop_front();
        // The rebuilt action has to carry the client's checksum, which came with the decoded one.
        fill->setChecksum(action->getChecksum());
        action = fill;
    }
    m_serverQueue->push(action);
}

void BoardReplayScript::serverTick()
{
    m_serverBoard->update(STEP);
    m_serverQueue->run();
}

BoardChecksum BoardReplayScript::clientChecksum() const
{
    BoardChecksum checksum{};
    return m_model.getBoard()->computeChecksum(checksum);
}

BoardChecksum BoardReplayScript::serverChecksum() const
{
    BoardChecksum checksum{};
    return m_serverBoard->computeChecksum(checksum);
}

} // namespace qv

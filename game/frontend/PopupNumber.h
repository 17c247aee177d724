#pragma once

namespace qv {

// The numbered screens of the popup movie ("data/gui/InfoBox.gfx") that the front end shows, each
// named once. Names a player chooses come in two kinds with screens of their own: the profile's name
// and the hosted game's name.
enum PopupNumber : int {
    POPUP_WRONG_VERSION = 1,
    POPUP_GAME_FULL = 2,
    POPUP_NOT_ACCEPTING = 3,
    POPUP_WRONG_PASSWORD = 4,
    // The failed join's popup: the game cannot be played.
    POPUP_CANNOT_JOIN = 5,
    POPUP_PUNCHTHROUGH_FAILED = 6,
    // The connection to the host gone, by the session's reason: closed by the host (or any reason
    // without a screen of its own), timed out, or lost on the way through the network.
    POPUP_HOST_CLOSED = 7,
    POPUP_HOST_SILENT = 8,
    POPUP_CONNECTION_LOST = 9,
    POPUP_KICKED = 10,
    POPUP_NOTHING_FOUND = 11,
    POPUP_PROFILE_NAME_TOO_SHORT = 12,
    POPUP_PROFILE_NAME_TOO_LONG = 13,
    POPUP_PROFILE_NAME_NO_LETTERS = 14,
    POPUP_PROFILE_NAME_TAKEN = 15,
    POPUP_CONFIRM_REMOVAL = 16,
    POPUP_MASTER_SERVER_FAILED = 17,
    POPUP_JOINING = 18,
    POPUP_GAME_NAME_TOO_SHORT = 21,
    POPUP_GAME_NAME_TOO_LONG = 22,
    POPUP_GAME_NAME_NO_LETTERS = 23,
    POPUP_PAD_LOST = 24,
    POPUP_SERVER_FAILED = 25,
    POPUP_DEFAULT_NAME = 26,
    POPUP_PROFILE_UNREADABLE = 27,
    POPUP_PROFILE_NOT_SAVED = 28,
    // A name with a character no player name may hold (a control character).
    POPUP_PROFILE_NAME_REFUSED = 29,
    POPUP_NEWER_VERSION = 31
};

} // namespace qv

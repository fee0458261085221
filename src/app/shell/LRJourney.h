// A person's journey through the application, as data: each step says what
// to do (nothing, a road the application takes, a tap on a view with that
// text, typed text, a key) and what the screen must then show (the screen
// in front, texts in the view tree, texts gone, the login and room state,
// views whose pixels move). The same list is walked by the headless run
// (roomclient --headless) and, from outside with real X input, by the
// window journey test; both judge a step on the same view-tree dump
// (LRJourneyDump), so a step holds or fails the same way in both.
//
// A screen that lands adds its steps here: a step that still takes a road
// (a router call) where a person would tap becomes a Tap once the screen
// has the control.
//
// Thread: any (plain data and pure functions).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"

enum class LRJourneyAct {
    Nothing,  // the step only waits for what it must show
    Road,     // the application takes the road named by arg (LRJourneyRoads)
    Tap,      // a tap (a click in the window) on the visible view arg names (journeyTapPoint)
    Type,     // arg typed to the focused field
    Key,      // the key named by arg ("Return")
};

struct LRJourneyStep {
    // The step's name; the picture of the screen is "NN-<name>.png".
    std::string name;
    LRJourneyAct act = LRJourneyAct::Nothing;
    std::string arg;
    // Must show. screen: the registry name of the screen in front ("Hall",
    // "Room", ...; empty for any).
    std::string screen;
    std::vector<std::string> texts;
    // Views gone, named as a tap's target is (a text, "tag:N", "class:NAME",
    // "image:NAME", "has:TEXT", joined by '&').
    std::vector<std::string> gone;
    // Views that must be on screen, named as a tap's target is.
    std::vector<std::string> targets;
    // The view that must take the keys (the first responder), named as a
    // tap's target is; empty for any.
    std::string focused;
    std::optional<bool> loggedIn;
    std::optional<bool> inRoom;
    // Views of this class whose pictures move: at least movingCount of
    // them on screen, each changing in the middle half of its frame between
    // two pictures (the mics' video); empty for none.
    std::string moving;
    int movingCount = 1;
    // The application asked to end (the exit path).
    bool exits = false;
    // A picture of the screen once the step holds.
    bool picture = true;
    // For a tap whose target goes by itself after a while (the preview's
    // detail bar): what to tap first to bring it back when it has gone.
    std::string reveal;
    // The text typed goes into a password field: every report of the step
    // shows it as the field does, a bullet a character.
    bool secret = false;
};

// The journey, in order.
const std::vector<LRJourneyStep>& journeySteps();

// The name of an act in reports ("road enter-room", "tap 去充值"); a secret
// step's text as bullets ("type ●●●").
std::string describeAct(const LRJourneyStep& step);

// The step's argument as a report shows it: bullets for a secret one.
std::string journeyShownArg(const LRJourneyStep& step);

// What the dump lacks for the step to hold, one phrase per miss; empty when
// it holds. The moving views and the exit are judged by the caller (they
// need two pictures, or the process's end).
std::vector<std::string> journeyMisses(const LRJourneyStep& step, const nlohmann::json& dump);

// The visible view a target names, topmost in drawing order, as its frame
// in window coordinates {x, y, width, height}; nullopt when none. A target
// is the text the view shows, or conditions joined by '&' that it meets
// all of: "tag:N" (its tag), "class:NAME" (its class), "image:NAME" (the
// picture of a control without a title), "has:TEXT" (its text holds TEXT),
// e.g. "class:TQTextStyleLabel&has:hello".
std::optional<std::vector<double>> journeyTarget(const nlohmann::json& dump,
                                                 const std::string& target);

// Where a tap's target is tapped, in window coordinates: the middle of the
// view, or "TARGET@FX,FY" for the point at those fractions of its frame (a
// spot of a large view that no control covers, as a person taps the room's
// background); nullopt when no visible view answers to the target.
std::optional<std::pair<double, double>> journeyTapPoint(const nlohmann::json& dump,
                                                         const std::string& target);

// The place in the dump's views of the view journeyTapPoint taps.
std::optional<size_t> journeyTapIndex(const nlohmann::json& dump, const std::string& target);

// The window rectangles of the visible views of that class, leaving out
// video views that do not show pictures yet ("playing": false).
std::vector<std::vector<double>> journeyFramesOf(const nlohmann::json& dump,
                                                 const std::string& viewClass);

// True when, in each frame, some pixel of its middle half (the side views
// of a carousel lie partly under the middle one) differs between the two
// pictures (of one size); false for no frames.
bool journeyPixelsMoved(const gfx::Image& before, const gfx::Image& after,
                        const std::vector<std::vector<double>>& frames);

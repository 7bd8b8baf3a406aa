/*
 * Turns each command into a reply plan. The first script rule that matches picks the action, and a
 * rule with no text but an action that carries a room answer gets the room's own answer. With no
 * matching rule, the room answers plainly. Respond pairs the plan's description with a callback
 * that writes it later through WriteReply.
 */
#include "simulator/scriptedroomplayer.h"

#include "simulator/replywriter.h"

namespace {

// These actions send the reply frame's text. Empty, Failure, Silent, Close, Garbage, IDLength and
// DataLength send none.
bool ShapesARoomAnswer(TReplyAction action) {
    return action == TReplyAction::Reply || action == TReplyAction::CloseAfter ||
           action == TReplyAction::Trickle || action == TReplyAction::Delay;
}

}  // namespace

std::string TReplyPlan::Describe() const {
    std::string shown = DescribeReplyText(text);
    if (action == TReplyAction::Reply) {
        return shown;
    }
    if (action == TReplyAction::Failure) {
        return "failure marker";
    }
    std::string description(ActionName(action));
    // For example, close-after with number 10 reads "close-after 10: " followed by the shown text.
    if (ActionTakesNumber(action)) {
        description += " " + std::to_string(number);
    }
    if (ShapesARoomAnswer(action)) {
        description += ": " + shown;
    }
    return description;
}

TReplyPlan TScriptedRoomPlayer::Answer(std::string_view command) {
    for (TScriptRule& rule : FRules) {
        if (!rule.Matches(command)) {
            continue;
        }
        // A count of -1 means every time, so only positive counts are used up.
        if (rule.remainingUses > 0) {
            --rule.remainingUses;
        }
        TReplyPlan plan{rule.action, rule.number, rule.text};
        // Only here does a rule touch the room's state.
        if (!rule.text && ShapesARoomAnswer(rule.action)) {
            plan.text = FRoom.Execute(command);
        }
        return plan;
    }
    return TReplyPlan{TReplyAction::Reply, 0, FRoom.Execute(command)};
}

TRoomReply TScriptedRoomPlayer::Respond(const std::string& command) {
    TReplyPlan plan = Answer(command);
    std::string said = plan.Describe();
    // The lambda holds its own moved copy of the plan for the later write.
    return {std::move(said), [plan = std::move(plan)](TIMCPeer& peer, const std::u16string& id) {
                WriteReply(peer, plan, id);
            }};
}

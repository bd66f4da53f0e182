#include <utility>

#include "app/frame/steps.h"
#include "app/social/poll.h"

namespace brusk::app::frame {

// Listen Together news and a party link followed in a chat line go to the
// player, whose requests go out on the link; then its tick, or the party's
// while one is held.
void music_and_social(AppState& a, look::UiContext& ctx) {
  social::poll_social(a.social);
  if (a.music) {
    auto* link = a.social.link_sender ? &*a.social.link_sender : nullptr;
    music::listen_together_step(*a.music, a.social.link_connected, std::exchange(a.social.together_inbox, {}),
                                std::exchange(a.social.together_link_clicked, std::nullopt),
                                [link](protocol::ClientMessage m) {
                                  if (link) link->send(std::move(m));
                                });
    auto repaint = a.music->party ? music::together_tick(*a.music) : music::music_tick(*a.music);
    if (repaint) ctx.request_repaint_after(*repaint);
  } else {
    a.social.together_inbox.clear();
    a.social.together_link_clicked.reset();
  }
}

}  // namespace brusk::app::frame

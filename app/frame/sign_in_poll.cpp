#include "app/frame/steps.h"

namespace brusk::app::frame {

void poll_sign_in(AppState& a) {
  gatehouse::poll_sign_in_results(*a.sign_in.form);
  std::optional<account::KeyAndFlags> now_key;
  if (a.sign_in.account) now_key = account::session_key_and_flags(*a.sign_in.account->session());
  if (!a.held_sign_in_key && now_key) {
    a.held_sign_in_key = std::move(now_key);
    // A form still on its check-mail or new-password page keeps the screen.
    const bool page_stays = a.sign_in.form->page != gatehouse::FormPage::Main;
    if (a.view == kViewSignIn && !page_stays) a.view = kViewNone;
  } else if (a.held_sign_in_key && !now_key) {
    a.forget_session();
  }
  now_key.reset();
}

}  // namespace brusk::app::frame

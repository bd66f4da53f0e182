/*
 * Checks that crest pictures are decoded once per id and shared afterwards. Five known emblem ids
 * each give a 128 by 128 texture whose name is the id prefixed with brusk-net-crest-, and a second
 * get returns the same texture. Ids that match only up to case or a trailing space, the empty id
 * and an unknown id give no texture and leave the decoded count at 5.
 */
#include "brusk-net-ui/crest.h"

#include <gtest/gtest.h>

namespace brusk::net_ui {
namespace {

TEST(Crests, FiveCarriedPicturesDecodedOnce) {
  auto ctx = look::UiContext::headless({800, 600});
  CrestTextures crests;
  for (const char* id : {"emblem:revavorore", "emblem:grimtooth", "emblem:restless-dead", "emblem:saltgrave",
                         "emblem:cinder-anvil"}) {
    const look::Texture t = crests.get(*ctx, id);
    ASSERT_TRUE(t) << id;
    EXPECT_EQ(t->width, 128u);
    EXPECT_EQ(t->height, 128u);
    EXPECT_EQ(t->name, std::string("brusk-net-crest-") + id);
    EXPECT_EQ(crests.get(*ctx, id), t) << "two plates share one texture";
  }
  EXPECT_EQ(crests.decoded(), 5u);
  for (const char* id : {"emblem:revavoroRe", "emblem:revavorore ", "", "emblem:unknown"})
    EXPECT_FALSE(crests.get(*ctx, id)) << id;
  EXPECT_EQ(crests.decoded(), 5u) << "unknown ids touch no cache";

  // The single large picture follows the same rule: decoded on the first get, the same texture on
  // the next.
  RevavororePicture rev;
  const look::Texture picture = rev.get(*ctx);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 1672u);
  EXPECT_EQ(picture->height, 941u);
  EXPECT_EQ(rev.get(*ctx), picture);
}

}  // namespace
}  // namespace brusk::net_ui

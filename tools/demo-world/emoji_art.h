#pragma once
// Small emoji pictures of our own for the fake game's content: one 32 x 32
// TGA for any emoji of the chat's table, drawn from its category and the
// words of its name (faces with eyes and mouths as the name says, people in
// their skin tone, hands, animals, plants, food, cups, vehicles, buildings,
// sky, balls, objects, symbol tiles and flags), coloured by a hash of its
// code so that neighbours in the picker differ. A few codes the launcher's
// own controls show get a drawing of their own.
#include <string>
#include <string_view>

namespace brusk::demo_world {

// The picture of one emoji as TGA bytes (32-bit, run-length coded,
// bottom-up, with the version-2 footer).
std::string emoji_picture_tga(std::string_view code, std::string_view name, std::string_view category);

// A straight-alpha RGBA picture as TGA bytes in the same form, run-length
// coded (runs kept within a row) or not.
std::string tga_of_rgba(int width, int height, const unsigned char* rgba, bool run_length = false);

}  // namespace brusk::demo_world

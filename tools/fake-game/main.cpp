// A stand-in for the game's programs. Its behaviour comes from
// "fake-behaviour.txt" in its working folder, one "key=value" a line, keys
// led by the part: game.*, server.*, account.*, loading.*.
//
//   game.exit=N          exit with code N after game.run_ms (default 300)
//   game.hang=1          never exit on its own
//   game.crash=1         abort after loading
//   game.refuse=1        print the refusal marker line instead of loading
//   game.no_load=1       never print the loaded line
//   game.grandchild=1    start a child that sleeps (game.grandchild_setsid=1:
//                        in a session of its own); its pid goes to grandchild.pid
//   game.online=1        write start-number.txt, wait for play-pass.txt
//   game.fresh_start=1   a new start number for every start, as the game makes
//                        (otherwise always the same one, for tests to compare)
//   game.regrant=1       after loading, ask for a fresh sign-in once
//   game.window=1        once loaded, show a small window of its own until it is
//                        closed or the game is ended (with a display only)
//   server.exit=N        exit at once with code N, never listening
//   server.delay_ms=N    wait before listening
//   account.exit=N       the account program's code (default 0)
//   loading.hang=1       ignore the status file and run on
//
// The world server listens on 127.0.0.1 at the port after "--port". The
// game prints the loaded line "loading screen: cleared". What the game got
// from the launcher lands in got-*.txt files for the tests to read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace {

std::map<std::string, std::string> g_behaviour;

void load_behaviour() {
  std::ifstream in("fake-behaviour.txt");
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) g_behaviour[line.substr(0, eq)] = line.substr(eq + 1);
  }
}

std::string get(const std::string& key, const std::string& fallback = "") {
  auto it = g_behaviour.find(key);
  return it == g_behaviour.end() ? fallback : it->second;
}
int get_int(const std::string& key, int fallback) {
  auto v = get(key);
  return v.empty() ? fallback : std::atoi(v.c_str());
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::string tmp = path + ".fake-tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::rename(tmp.c_str(), path.c_str());
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

[[noreturn]] void sleep_forever() {
  for (;;) pause();
}

int run_server(int argc, char** argv) {
  if (auto code = get("server.exit"); !code.empty()) return std::atoi(code.c_str());
  int port = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
  sleep_ms(get_int("server.delay_ms", 0));
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    std::fprintf(stderr, "server: cannot listen on %d\n", port);
    return 4;
  }
  std::printf("server: listening on %d\n", port);
  std::fflush(stdout);
  for (;;) {
    int c = accept(fd, nullptr, nullptr);
    if (c >= 0) close(c);
  }
}

int run_account() {
  const char* name = std::getenv("BRUSK_CHAR");
  write_file("login.txt", std::string("account=") + (name ? name : "player") + "\n");
  return get_int("account.exit", 0);
}

int run_loading() {
  if (get("loading.hang") == "1") sleep_forever();
  for (int i = 0; i < 6000; ++i) {
    std::string status = read_file("startup-status.txt");
    if (status.rfind("done", 0) == 0 || status.rfind("fail", 0) == 0) return 0;
    sleep_ms(10);
  }
  return 0;
}

// A small window that shows the game runs: a kalum drifting over a dusk
// field. Closing it (or the launcher's SIGTERM, which SDL turns into a quit)
// ends the game with code 0.
int run_window() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return -1;
  SDL_Window* window = SDL_CreateWindow("Kalum Brusk Thandrels (demo game)", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 480, 270, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (renderer == nullptr) {
    SDL_Quit();
    return -1;
  }
  write_file("got-window.txt", "shown\n");
  const int run_ms = get_int("game.run_ms", 0);
  const Uint32 start = SDL_GetTicks();
  for (bool quit = false; !quit;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) quit = true;
    const Uint32 t = SDL_GetTicks() - start;
    if (run_ms > 0 && t >= static_cast<Uint32>(run_ms)) quit = true;
    SDL_SetRenderDrawColor(renderer, 28, 24, 48, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 60, 92, 58, 255);
    SDL_Rect ground{0, 190, 480, 80};
    SDL_RenderFillRect(renderer, &ground);
    const int x = static_cast<int>((t / 8) % 520) - 40;
    SDL_SetRenderDrawColor(renderer, 230, 176, 64, 255);
    SDL_Rect kalum{x, 150 + static_cast<int>((t / 120) % 2) * 4, 36, 36};
    SDL_RenderFillRect(renderer, &kalum);
    SDL_SetRenderDrawColor(renderer, 250, 240, 210, 255);
    for (int i = 0; i < 12; ++i) {
      SDL_Rect star{(i * 97 + 31) % 480, (i * 53 + 17) % 120, 3, 3};
      SDL_RenderFillRect(renderer, &star);
    }
    SDL_RenderPresent(renderer);
    SDL_Delay(33);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

std::string start_number_file() {
  std::string start = "0123456789abcdef0123456789abcdef";
  if (get("game.fresh_start") == "1") {
    std::ifstream random("/dev/urandom", std::ios::binary);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (char& c : start) c = kDigits[static_cast<unsigned char>(random.get()) & 15];
  }
  return "start=" + start + "\nversion=1.0.0\n";
}

std::string read_stdin_line() {
  std::string line;
  std::getline(std::cin, line);
  return line;
}

int run_game() {
  std::printf("game: starting\n");
  std::fflush(stdout);
  if (const char* pass = std::getenv("BRUSK_PASS_DIR")) write_file("got-pass-dir.txt", pass);
  if (const char* host = std::getenv("BRUSK_HOST")) write_file("got-host.txt", host);
  // Online, the sign-in comes only after the play pass. A local world's
  // sign-in comes once the game has announced its start.
  if (std::getenv("BRUSK_LAUNCHER_SIGN_IN") != nullptr && get("game.online") != "1") {
    if (const char* dir = std::getenv("BRUSK_PASS_DIR"))
      write_file(std::string(dir) + "/start-number.txt", start_number_file());
    write_file("got-sign-in.txt", read_stdin_line());
    // The play pass the launcher issued for this start, before the sign-in.
    if (const char* dir = std::getenv("BRUSK_PASS_DIR")) {
      const std::string pass = read_file(std::string(dir) + "/play-pass.txt");
      if (!pass.empty()) write_file("got-play-pass.txt", pass);
    }
  }
  if (get("game.grandchild") == "1") {
    pid_t child = fork();
    if (child == 0) {
      if (get("game.grandchild_setsid") == "1") setsid();
      sleep_forever();
    }
    write_file("grandchild.pid", std::to_string(child));
  }
  if (get("game.online") == "1") {
    const char* dir = std::getenv("BRUSK_PASS_DIR");
    if (dir == nullptr) return 9;
    std::string folder = dir;
    write_file(folder + "/start-number.txt", start_number_file());
    bool got = false;
    for (int i = 0; i < 1000 && !got; ++i) {
      std::string pass = read_file(folder + "/play-pass.txt");
      if (!pass.empty()) {
        write_file("got-play-pass.txt", pass);
        got = true;
      } else {
        sleep_ms(10);
      }
    }
    if (!got) return 10;
    write_file("got-online-grant.txt", read_stdin_line());
    write_file("got-lobby-code.txt", read_file(folder + "/hosted-lobby-code.txt"));
    write_file(folder + "/online-state.txt", "state=online\nattempt=0\nreason=none\n");
  }
  if (get("game.refuse") == "1") {
    std::printf("KBT_ORIGINAL_DATA_REFUSED: the data files are not the game's own\n");
    std::fflush(stdout);
    return 3;
  }
  if (get("game.no_load") != "1") {
    std::printf("loading screen: cleared\n");
    std::fflush(stdout);
  }
  if (get("game.regrant") == "1") {
    const char* dir = std::getenv("BRUSK_PASS_DIR");
    if (dir != nullptr) {
      write_file(std::string(dir) + "/regrant-request.txt", "id=1\n");
      write_file("got-regrant.txt", read_stdin_line());
    }
  }
  if (get("game.crash") == "1") std::abort();
  if (get("game.window") == "1" && std::getenv("DISPLAY") != nullptr) {
    if (const int code = run_window(); code >= 0) return code;
  }
  if (get("game.hang") == "1") sleep_forever();
  sleep_ms(get_int("game.run_ms", 300));
  return get_int("game.exit", 0);
}

}  // namespace

int main(int argc, char** argv) {
  load_behaviour();
  std::string self = argv[0];
  std::string name = self.substr(self.find_last_of('/') + 1);
  if (name == "brusk-server.exe") {
    if (argc > 1 && std::strcmp(argv[1], "new-player") == 0) return run_account();
    return run_server(argc, argv);
  }
  if (name == "brusk-loading.exe") return run_loading();
  if (name == "pellock.exe") sleep_forever();
  return run_game();
}

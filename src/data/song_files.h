#pragma once

// The songs of the music player. The offline cache names the same files, so both read them
// from here. Point `song_host` at your own bucket to serve your own copies.

#include <array>
#include <string>
#include <string_view>

namespace orbelune {

inline constexpr std::string_view song_host = "orbelune.s3.eu-central-1.amazonaws.com";

struct SongFile {
  std::string_view id;
  std::string_view title;
  std::string_view file_name;  // percent-encoded
};

// In the order the player lists them when it fills its map.
inline constexpr std::array<SongFile, 8> song_files = {{
    {"god-ish", "God-ish - PinocchioP feat. Hatsune Miku", "God-ish%20-%20PinocchioP.m4a"},
    {"servant-of-evil", "Servant of Evil - mothy feat. Kagamine Len (悪ノ召使)",
     "Servant%20of%20Evil%20-%20mothy.m4a"},
    {"im-glad-youre-evil-too", "I'm Glad You're Evil Too - PinocchioP feat. Hatsune Miku",
     "I%27m%20Glad%20You%27re%20Evil%20Too%20-%20PinocchioP.m4a"},
    {"tokusya-seizon", "Tokusya-Seizon Wonder-la-der!! - Amane Kanata (cover)",
     "Tokusya-Seizon%20Wonder-la-der%21%21%20-%20Amane%20Kanata.mp3"},
    {"kegarenaki-barajuuji", "Kegarenaki Barajuuji - Ariabl'eyeS (穢れなき薔薇十字)",
     "Kegarenaki%20Barajuuji%20-%20Ariabl%27eyeS.mp3"},
    {"error-kaf", "error - KAF", "error%20-%20KAF.mp3"},
    {"diamond-city-lights", "Diamond City Lights - LazuLight",
     "Diamond%20City%20Lights%20-%20LazuLight.opus"},
    {"tsunami-miku", "Tsunami - Hatsune Miku (cover)", "Tsunami%20-%20Hatsune%20Miku.opus"},
}};

inline std::string song_url(const SongFile& song) {
  std::string url = "https://";
  url += song_host;
  url += "/music/";
  url += song.file_name;
  return url;
}

}  // namespace orbelune

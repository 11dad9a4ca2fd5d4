// The procedural audio interface over the one audio facade. Every routine
// does nothing and answers false (or 0) while there is no facade, and none
// ever raises: a failure of a player is a false answer and the game carries
// on. Order of use: SonovarCreate, SonovarOpenMidi and SonovarOpenWave at
// start-up; SonovarPlayMusic followed by SonovarFadeInMusic and the three
// setters for a song; SonovarCloseWave before a movie and SonovarOpenWave
// after it; SonovarFree when the main form closes.
#pragma once

#include <string>

class TAudioSonovar;

extern TAudioSonovar* SonovarInstance;

bool SonovarCreate();
bool SonovarFree();
bool SonovarOpenMidi();
bool SonovarOpenWave();
bool SonovarCloseWave();
bool SonovarPlayMusic(const std::string& path);
bool SonovarFadeInMusic(int ms);
bool SonovarFadeOutMusic(int ms);
bool SonovarSetMusicVolume(int percent);
bool SonovarSetMusicTempo(int percent);
bool SonovarSetMusicBalance(int balance);
bool SonovarStopMusic();
bool SonovarIsMusicPlaying();
bool SonovarHasMusicLooped();
bool SonovarPlaySound(const std::string& path, int volume, int tempo, int balance);
bool SonovarStopSounds();
bool SonovarPreloadSound(const std::string& path);
bool SonovarUnpinSound(const std::string& path);
int SonovarGetMusicPosition();

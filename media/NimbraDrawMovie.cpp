// Movie playback of the display component. Placeholder until the movie
// player lands: there is no movie graph, so PlayMovie returns at once, as it
// does when movies are switched off.
#include "media/NimbraDraw.h"

struct TNimbraMovieGraph {};

void TNimbraMovieGraphDeleter::operator()(TNimbraMovieGraph* graph) const { delete graph; }

void TNimbraDraw::CreateMovieGraph() {}

void TNimbraDraw::ReleaseMovieGraph() { MovieGraph.reset(); }

void TNimbraDraw::PlayMovie(const std::string&, int, int, int, int)
{
    if (!MovieGraph) return;
}

void TNimbraDraw::PlaceMovieWindow() {}

void TNimbraDraw::MovieBeforeModeChange() {}

void TNimbraDraw::MovieAfterModeChange() {}

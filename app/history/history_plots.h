#pragma once

#include <QString>

#include <memory>

#include "archive/history.h"

class QChart;

namespace hc {

// The history window's two plots, drawn by Qt Charts from a song's history. The x axis is the
// runs' time; a run that lacks a point (the song was not in the chart, the comment not among
// its hot ones) breaks the line there, so each line is drawn as several series of one colour
// with one legend entry.

// The song's place in each run, 1 at the top.
std::unique_ptr<QChart> place_chart(const SongHistory& history);
// In words: the place in the first and in the latest run that hold the song.
QString place_description(const SongHistory& history);

// The likes in each run of the top hot comments, one line each, the nickname in the legend.
std::unique_ptr<QChart> likes_chart(const SongHistory& history);
// In words: each line's nickname and its likes in its first and its latest run.
QString likes_description(const SongHistory& history);

}  // namespace hc

/*
 * Gives the signal base class shared by every chart type its constructor and destructor.
 */
#include "monitor/scrollchartbase.h"

CScrollChartBase::CScrollChartBase(QObject* parent) : QObject(parent) {}

CScrollChartBase::~CScrollChartBase() = default;

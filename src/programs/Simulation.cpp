// Work in progress: the engine's bodies follow in the next commit; this one fixes the interface.
#include "Simulation.h"

void ReadSimulationCurveText(const QByteArray &, STSIMCURVE &curve) { curve.Count = 0; }

TSimulation::TSimulation()
    : d_(new uint16_t[D_WORDS]()), r_(new uint16_t[R_WORDS]()), c_(new uint16_t[C_WORDS]()),
      curve_(new STSIMCURVE()), result_(new STSIMRESULT()) {}
TSimulation::~TSimulation() = default;
void TSimulation::SetProgram(const STPROGRAM &) {}
void TSimulation::SetProgramTable(const STPROGTABLE &) {}
void TSimulation::SetToolData(const STTOOLDATA &) {}
void TSimulation::SetWorkpieceCurve(const STSIMCURVE &curve) { *curve_ = curve; }
int TSimulation::Run() { return 0; }
int16_t TSimulation::D(int) const { return 0; }
int32_t TSimulation::D32(int) const { return 0; }
int32_t TSimulation::R32(int) const { return 0; }
int32_t TSimulation::C32(int) const { return 0; }
int TSimulation::JudgeClass() const { return 0; }
bool TSimulation::SetRWords(int, const uint16_t *, int) { return false; }

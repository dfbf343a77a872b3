/*
 * Writes and reads whole files byte for byte and builds one filled tool record, so that tests can
 * compare a record before and after a trip through a file or a window. The file helpers report
 * trouble through their results and do not fail the test themselves, so callers have to check
 * them.
 */
#pragma once
// Small helpers of the tool tests: files written as given, a record with a value in every kind of field.
#include "ToolFields.h"
#include "ToolRecords.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>

// True only if the file opened and took every byte; an existing file is replaced.
inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create folders, so the missing ones are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A missing file and an empty file both give an empty array.
inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record as a tool file round trip keeps it: values within their written precision.
inline STTOOLDATA SampleToolRecord(const char *name = "TOOL-A")
{
    // Fields not set below stay 0, among them the second part of LoadCorrectionC.
    STTOOLDATA t{};
    t.Full_scale = 200.5f;
    t.Gear_rate = 1.25f;
    t.CAL_voltage = 450;
    t.CAL_alowance = 5;
    t.ZERO_alowance = 3;
    t.Lead = 500;
    t.Maxmum_stroke = 150.25f;
    t.Override_rate = 1000;
    t.Full_scale_out = -100;
    t.Offset_gear = 2;
    t.Origin_mode = 2;
    t.Motor_EEPROM_pos = 4;
    t.acc_time = 300;
    SetToolName(t.Tool_type_name, QString::fromLatin1(name));
    SetToolName(t.Motor_type_name, QStringLiteral("MOTOR-9"));
    SetToolName(t.Model_number, QStringLiteral("MDL 123"));
    t.Trq_Curnt_Gain = 2.5f;
    t.Trq_Curnt_Offset = -0.75f;
    // Equals enc_base_reso x enc_magnify, 2500 x 4, because reading a table computes it that way;
    // change the three together.
    t.Encoder_Pulse = 10000;
    t.OverrideUuseFlag = 1;
    t.TDKind = 3;
    t.TrqInpMax = 180.0f;
    t.TrqCoef = 125;
    t.SpdInpMax = 250;
    t.acc_time_pls = 250;
    t.LoadCorrectionFlg = 1;
    // Digits and decimals: 123 with 6 decimals is 0.000123.
    t.LoadCorrectionA[0] = 123;
    t.LoadCorrectionA[1] = 6;
    t.LoadCorrectionB[0] = -5;
    t.LoadCorrectionB[1] = 1;
    t.LoadCorrectionC[0] = 12;
    t.orgn_drct = -1;
    t.orgn_spd_Q16 = 12.0f;
    t.creep_spd_Q16 = 3.0f;
    t.target = 1;
    t.kp_id_Q16 = 0.25f;
    t.kp_omega_Q16 = 1.125f;
    t.itg_pos_lmt = -100000;
    t.in_position = 70000;
    t.E_thrmal_snstv = 120;
    t.Encoder_type = 2;
    t.mag_pole_N = 4;
    t.enc_offset = -300;
    t.ratd_crnt_Q16 = 3.5f;
    t.Ke_Q16 = 0.125f;
    t.La_Q16 = 0.00125f;
    t.enc_base_reso = 2500;
    t.enc_magnify = 4;
    t.i_Smax_Q16_if = -8.25f;
    return t;
}

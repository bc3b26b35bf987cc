// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "sim/sim_controller.h"
#include "sim/sim_faults.h"

namespace ryvorn::sim {

// The control commands a test gives the simulator on its standard input, one a line:
//   fault TEXT            add a fault (see SimFaults)
//   clear                 remove every fault
//   identity [@UNIT] KEY=VALUE...   change the identity (hexadecimal values) of one
//                         controller, or of every one without @UNIT
//   stats                 print the counters: all requests, then per interface
//                         ("stats requests=12 identification=5 ... io=7 ... unknown=0")
// and the commands of the interfaces, each starting with its own word:
//   ethernet on|off|get   the Ethernet interface present or not; its record
//   encryption on|off|get the Encryption interface present or not; its passphrase
//   system resets N       the reset counter of the System Interface
//   ui value V [DEC [FLAGS]] | ui key      the value the display shows; the last key received
//   io input|output|marker K 0|1 | io get N   switch the K-th I/O of a kind; the state of I/O number N
//   indicator N VALUE [DEC [FLAGS]]        indicator N (from 1)
//   register N VALUE | register get N | register shortinfo 0|1
//   result TAG VALUE [FORMAT [UNIT]] | result pending   store a result; the pending slots
//   clock get | clock set YYYY-MM-DD HH:MM:SS | clock broken 0|1
//   weigher present 0|1 | weigher value BIT VALUE | weigher saves | weigher last
//   interpreter tasks N (0..16; a full task query of more than 8 is refused)
//   interpreter short 0|1 (6-byte Info: the tool reads version 256)
//   interpreter register TASK REG VALUE | interpreter get TASK   (tasks and registers from 0)
//   interpreter alarm TASK KIND CODE   (the alarm the information record reports)
//   interpreter status TASK WORD       (bit 1 running, bit 2 wait request, bit 5 waiting)
//   program get N         the working program N: "lines K", then a line per step
//                         "STEP INSTRUCTION COUNT A B P0 P1 ..."
//   program flash N SECOND   the same for flash slot (N, SECOND) | program clear N
//   program set N INDEX PARAM VALUE   parameter PARAM (from 0) of line INDEX of program N
//   recipe get N          "values K V0 V1 ..."
//   label get I (from 0) | label length N | label count N
//   link get TYPE INDEX ENTRY   one entry of a link table ("link TYPE INDEX ENTRY VALUE")
//   printer layout N (from 1)   the layout text, with C escapes
//   printer ticket TEXT...      a printed line (TEXT and CR LF) for the next printer Query
//   printer absent 0|1          the printer's Info answers "W"
//   display on|off|get | display size W H | display pixel X Y V | display fill V
//   display record B0 .. B15 | display clear-records   the graphic display, its draw records
//   display drop-chunk N | display wrong-count 0|1     the next N screen chunks unanswered;
//                         every chunk announcing one pixel more than it holds
//   image on|off | image load|save N FILE | image get|clear N   the display's resource banks
//   image drop-block N | image echo-other 0|1 | image size-zero N | image length-above N
//                         the next N block requests unanswered; blocks answered with the next
//                         number; bank N reported empty; bank N's length word above 256 KiB
//   transfer busy N | transfer earlyx N | transfer stop N | transfer clear
//                         the N-th transfer request from now (1: the next; a request to
//                         Label, Link, Program, Recipe or Printer) is answered "S", or "X",
//                         or from it on none is answered until "transfer clear"
//   boot [@UNIT] ...      every boot command addresses one controller: @UNIT is one of its
//                         serial addresses or UDP hosts ("@3", "@127.0.0.3") or "#K" (the
//                         k-th, from 0); without it the first controller
//   boot get              "boot mode=application|bootloader erases=N writes=N unerased=N starts=N"
//   boot log              the flash requests since the last reset: "boot log boot support info:4000
//                         erase:40C7 write:4000/200 ... target" (addresses in hexadecimal)
//   boot dump ADDR LEN    the flash bytes as hexadecimal digits ("boot dump 0102...")
//   boot layout START SIZE...   the sector map (and a fresh flash of 0x00)
//   boot check none|h8|arm7|cortex   the image check at start target
//   boot erasefail ADDR|off       the sector holding ADDR cannot be erased
//   boot badwrite N       the N-th write from now reads back different and is refused
//   boot silent N         from the N-th write from now on the flash loader answers nothing
//   boot noflash 0|1 | boot stayapp 0|1   no flash support; the application never restarts
//   boot mode application|bootloader | boot reset   (reset: application, knobs off, log cleared)
//   (another id code: "identity id=HEX")
// Returns the line to print in answer ("ok", "stats ...", or "error: ...").
std::string RunSimCommand(const std::string& line, SimController& controller, SimFaults& faults);

}  // namespace ryvorn::sim

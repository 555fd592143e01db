#include "cli/help_text.h"

namespace navk::cli {

const char* const kUsageHint = "Try 'navkctl --help' for the commands and options.\n";

const char* const kManual =
    R"(NAME
    navkctl - set up Navk sensor devices from scripts and production lines

SYNOPSIS
    navkctl [--port ID|all|ID,ID,...] [--simulate[=OPTIONS]] [--trace FILE]
            [--log FILE] [--language CODE] [--yes] [--verbose] [--json]
            COMMAND [ARGS] [COMMAND [ARGS] ...]
    navkctl trace-diff A B [--tolerance MS]
    navkctl --help | --version

DESCRIPTION
    navkctl runs the device operations of navk-manager without its window:
    the same requests go over the wire and the same console lines are
    printed. The commands run in the order given, over one adapter and one
    session, and the run stops at the first command that fails; the exit
    status tells which kind of failure it was.

    Before the first command runs, the whole command line is checked: every
    argument, --yes for the commands that write to the device, the settings
    file of send, the firmware file of flash (it is loaded; a broken file
    shows the loader's message) and the ID of id (it must be in the
    catalogue). A run that cannot finish sends nothing.

    Console lines go to stdout, or to stderr with --json; they are German,
    as in the window, unless --language chooses another language. The
    tool's own messages (English) go to stderr and start with "navkctl:".
    Questions the window would ask are answered Yes by --yes; without it,
    the commands that would ask are refused.

    A production station runs the same command list on several adapters at
    once with --port all or --port ID,ID,...: each unit in its own session,
    with its own adapter, clock and trace, so that one unit's failure or
    unplugging neither stops nor slows the others. Each line a unit prints
    starts with its port ID and ": "; with --json its objects carry "port"
    instead. At the end a table gives each unit's port ID, hardware ID,
    firmware version, result, exit status and duration, in port order (on
    stderr with --json). Files a unit writes (--trace, save, hex --bin) get
    the port ID before their extension: wire.trace becomes
    wire-2050790881.trace.

OPTIONS
    --port ID          use the adapter with this port ID (as listed by ports).
                       Without it the first listed adapter is used, as the
                       window chooses it at start-up.
    --port all         run the commands on every listed adapter at once.
    --port ID,ID,...   run the commands on these adapters at once.
    --log FILE         append one line per unit and run to the station log
                       FILE: time, port ID, hardware ID, catalogue type,
                       firmware before and after, commands, result, exit
                       status, seconds. CSV with a header line when the file
                       is new, JSON lines when FILE ends in .jsonl. Several
                       runs may write one log at once. FILE must be a regular
                       file or a new one; a folder, FIFO or device is refused
                       (status 6).
    --simulate[=OPTIONS]
                       run on the simulated adapter and device instead of real
                       hardware, exactly as navk-manager --simulate. OPTIONS is
                       the simulator's option list (docs/simulator.md), for
                       example fast,hwid=300,fault=checksum,state=unit.state;
                       unitN.KEY sets one unit of a station alone, for example
                       adapters=4,unit3.fault=nowrite,unit3.state=u3.state.
                       --simulate=replay=FILE plays a recorded --trace FILE
                       instead: the commands must do what the recording did,
                       request by request; the first difference is printed
                       with its trace line, what was recorded and what the
                       program did, and fails the adapter from then on
                       (exit 9). Not with --trace or several ports.
    --trace FILE       write every event on the line to FILE (with real adapters:
                       what the program sent and received).
    --language CODE    the language of the console lines: de (the default,
                       whatever the system's locale) or en.
    -y, --yes          confirm the commands that write to the device (send,
                       flash, id, eeprom write) and answer their questions Yes.
    -v, --verbose      byte dumps in the console lines, as the window's verbose
                       switch.
    --json             print one JSON object per command on stdout (see
                       docs/navkctl.md); console lines go to stderr.
    -h, --help         show this manual and exit.
    --version          show the program version and exit.

COMMANDS
    ports              search for the adapters, list them and select the first
                       (unless --port is given).
    connect [--catalogue FILE]
                       restart the device into setup mode, ask its identity,
                       read all data quietly and check the version. With a
                       catalogue the hardware ID is looked up in it (an
                       unknown ID is logged and the connection goes on).
    disconnect         restart the device into operating mode (exit 4 when the
                       adapter refuses a pin change).
    read               read all data; prints the information panel's live
                       values, HWID= and the parameters by their settings keys.
    version            ask the firmware and required manager version.
    info               read the update byte ("Update: N"); opens the adapter
                       first, as the connect before the window's Info button
                       has.
    recalibrate        measure the potentiometers again, then read all data.
    send FILE.ini      load the settings file into addresses 8..27 (the
                       console names the version that wrote it), send all 28
                       bytes, read them back and compare addresses 8..27 (up
                       to three rounds). Needs a connect or read before it.
    save FILE.ini      save the parameter block as last read, with the HWID
                       last shown ("HW-ID?" before any) and the comment, into
                       FILE.ini; other sections and keys of the file are kept.
                       Needs no device.
    eeprom read FROM [TO]
                       list the memory bytes FROM..TO (0..255).
    eeprom write ADDR VALUE
                       write VALUE (0..255) at ADDR (0..253) and read it
                       back (exit 5 when the device holds another byte, 4
                       when no valid answer came).
    eeprom dump        list the whole 256-byte memory image.
    id ID --catalogue FILE
                       program the hardware ID (0..65535) and, when the
                       catalogue gives one, the TK; every byte is read back.
    lookup ID --catalogue FILE
                       print the catalogue line for ID; needs no device.
    flash FILE.hex     switch the device into update mode, load FILE.hex and
                       transfer it to the bootloader; after a successful
                       transfer the device is connected again, as the
                       closing line asks. A transfer cut after a block went
                       out says that the device stays in its bootloader and
                       must be flashed again.
    hex FILE.hex [--bin OUT]
                       load and check a firmware file without a device: prints
                       the highest written address and the block count, or
                       the parser's error ("hex2bin error: ..."); with --bin
                       writes the program memory from 0 up to the highest
                       written address to OUT. An image without program data
                       is refused.
    watch [--interval MS] [--count N]
                       read all data again and again, as the window's
                       polling: each read comes MS milliseconds (default 1000)
                       after the end of the one before, the first one MS after
                       the start. Prints a CSV header, then one line per read
                       (time, seconds since the start, every live value of the
                       information panel, evaluation, Q and Signal); with
                       --json one object per read. Ends after N reads, after a
                       read that failed three times (status 4), or at Ctrl-C,
                       after which the commands after it still run.

    doctor             check this machine's set-up for real adapters: the udev
                       rule and its group, ModemManager kept off, the user's
                       access, and each FTDI adapter (chip, port ID, device
                       node permission, driver and tty, a program holding it,
                       CBUS2/CBUS3 as GPIO, latency timer); other makers'
                       adapters are named as not usable. One line per problem
                       says what to do. Exit 0 when ready, 1 otherwise. Takes
                       no adapter, changes nothing, and stands alone.

    trace-diff A B [--tolerance MS]
                       compare two --trace files event by event (the
                       program's and the device's side) and print the first
                       differences with both lines. Waits and the time since
                       the adapter's previous event may differ by 5 % (at
                       least 10 ms for the latter), or by MS milliseconds.
                       Exit 0 when equal, 1 when different, 2 for bad usage
                       or a trace that cannot be read. Stands alone.

EXIT STATUS
    0   every command succeeded (in a station run: on every unit; otherwise
        130 when a signal stopped the run, else the status of the first failed
        unit in port order, else 6 when a log line could not be written)
    1   internal error ("navkctl: unexpected error: ..."); for doctor: the
        set-up is not ready
    2   bad usage: unknown command or option, bad argument, refused
        --simulate/--trace value; a station larger than the system's limits
        on open files or threads (nothing is sent)
    3   no adapter: none listed, or the chosen one cannot be opened
    4   no or wrong answer from the device (also: bootloader handshake or
        block verdict missing, a transfer whose end command did not go out,
        an adapter that fails during a command)
    5   verification failed: the device answered but does not hold what was
        written (ID/TK read-back, eeprom write read-back, settings read-back
        of 8..27, a firmware transfer in which a block was refused before it
        was taken, or refused every time)
    6   invalid file: an input file is missing, unreadable, no regular file
        (a folder, FIFO or device), too large or invalid (broken HEX, no
        program data, a catalogue TK outside 0..255), or an output file or
        the log cannot be written
    7   refused: a command that writes to the device was given without --yes;
        nothing was sent
    8   the hardware ID is not in the ID catalogue
    9   --simulate=replay=FILE: the program did not do what the recording
        did, or left recorded requests undone
    130 interrupted by SIGINT (Ctrl-C), SIGTERM or SIGHUP: the first lets the
        device operation under way end (a flash runs to its end), then no
        command starts; a second stops at the next safe point (between two
        blocks or frames) and names the units left half-written. Either way
        the summary and the log lines are written.

EXAMPLES
    Check the set-up before the first run:
        navkctl doctor

    List the adapters:
        navkctl ports

    Check a unit:
        navkctl connect read disconnect

    Production line, one unit:
        navkctl --yes connect flash fw31.hex id 300 --catalogue ids.json \
                send line.ini read disconnect

    Production station, every Dongle at once, with a log:
        navkctl --port all --yes --log station.csv connect flash fw31.hex \
                id 300 --catalogue ids.json send line.ini disconnect

    Plot a unit's values:
        navkctl connect watch --interval 500 > values.csv

    Check a firmware file and convert it:
        navkctl hex fw31.hex --bin fw31.bin

    Try it without hardware:
        navkctl --simulate=fast connect read

    Replay a session a unit was recorded with, and compare two recordings:
        navkctl --trace unit.trace connect read disconnect
        navkctl --simulate=replay=unit.trace connect read disconnect
        navkctl trace-diff unit.trace again.trace
)";

}  // namespace navk::cli

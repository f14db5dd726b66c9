// The commands of quizdraw-bank, one file each; BankTool.cpp lists them.
#pragma once

struct Command;

const Command& importCommand();
const Command& exportCommand();
const Command& templateCommand();
const Command& listCommand();
const Command& resetCommand();
const Command& passwdCommand();
const Command& checkCommand();
const Command& groupsCommand();
const Command& whereCommand();
const Command& scoresCommand();
const Command& phonesCommand();

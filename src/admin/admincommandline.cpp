/*
 * Runs one administration command from parsed arguments to exit code. The words and options are
 * checked first, then the database address is resolved, the schema upgraded and the command handed
 * to AdminCommands. Wrong usage returns through one lambda with its own exit code, while refusals
 * arrive as text in a shared error string that is printed in one place near the end. Exceptions
 * from the storage layer are turned into messages there too, so the caller sees just a number.
 */
#include "admin/admincommandline.h"

#include "admin/admincommands.h"
#include "admin/passwordinput.h"
#include "server/storage/database.h"
#include "core/databaseaddress.h"
#include "server/storage/migrations.h"
#include "server/storage/storageerror.h"

#include "core/commandline.h"

#include <memory>

namespace admin {

namespace {

// The options, declared once for the parser, the help and the manual page.
std::unique_ptr<core::CommandLine> adminCommandLine()
{
    // The commands are described here as plain text; the parser knows only the options. A new
    // command therefore has to be added to this text and also to the name list, the word count and
    // the branches in runAdmin.
    auto line = std::make_unique<core::CommandLine>(
        QStringLiteral("gestao-admin"), QStringLiteral("gestao-admin [--database BANCO] COMANDO [OPERADOR] [opções]"),
        QStringLiteral(
            "Operadores do servidor de aplicação do Lançamento de Despesas: quem entra e o que pode fazer.\n"
            "\n"
            "Comandos:\n"
            "  adicionar OPERADOR --nome NOME [--filiais LISTA] [--pode-excluir] [--administra]\n"
            "                              cadastra o operador e lê a sua senha\n"
            "  senha OPERADOR              define uma nova senha (e encerra as sessões abertas)\n"
            "  desativar OPERADOR          impede a entrada e encerra as sessões abertas\n"
            "  ativar OPERADOR             permite a entrada de novo\n"
            "  filiais OPERADOR LISTA      filiais em que o operador trabalha: 0001,0003 ou todas\n"
            "                              (com uma só filial, a sessão fica presa a ela)\n"
            "  direitos OPERADOR [--pode-excluir | --nao-pode-excluir] [--administra | --nao-administra]\n"
            "                              muda o direito de excluir e o de administrar\n"
            "  listar                      mostra os operadores, as filiais e os direitos"));
    // The command, the operator and the branch list arrive as positional words, and runAdmin
    // counts them.
    line->setPositionalArgumentsAllowed(true);
    line->addOption(QCommandLineOption(
        QStringLiteral("database"),
        QStringLiteral("Caminho de um arquivo SQLite ou URL postgresql://, como no gestao-appserver (sem --database, "
                       "vale GESTAO_DATABASE)."),
        QStringLiteral("BANCO")));
    line->addOption(QCommandLineOption(QStringLiteral("nome"), QStringLiteral("Nome completo do operador (adicionar)."),
                                       QStringLiteral("NOME")));
    line->addOption(QCommandLineOption(QStringLiteral("filiais"),
                                       QStringLiteral("Filiais do operador (adicionar; padrão: nenhuma)."),
                                       QStringLiteral("LISTA")));
    line->addOption(QCommandLineOption(QStringLiteral("pode-excluir"),
                                       QStringLiteral("O operador pode excluir lançamentos (adicionar, direitos).")));
    line->addOption(QCommandLineOption(QStringLiteral("nao-pode-excluir"),
                                       QStringLiteral("O operador não pode excluir lançamentos (direitos).")));
    line->addOption(QCommandLineOption(QStringLiteral("administra"),
                                       QStringLiteral("O operador administra os operadores (adicionar, direitos).")));
    line->addOption(QCommandLineOption(QStringLiteral("nao-administra"),
                                       QStringLiteral("O operador não administra os operadores (direitos).")));
    line->setEpilogue(QStringLiteral(
        "A senha nunca vai na linha de comando: num terminal ela é pedida duas vezes, sem eco;\n"
        "de outra forma (um script), é lida uma linha da entrada padrão, por exemplo\n"
        "  gestao-admin --database banco.db senha maria < arquivo-com-a-senha\n"
        "Uma senha precisa de pelo menos 8 caracteres e não pode ser igual ao nome do operador.\n"
        "O esquema do banco é criado ou atualizado antes do comando, como faz o servidor."));
    return line;
}

} // namespace

QString adminHelpText()
{
    return adminCommandLine()->helpText();
}

namespace {

void print(std::FILE *f, const QString &text)
{
    // The texts hold accented letters, so they are converted to the system's 8-bit encoding. The
    // flush makes each message appear at once, in order with the password prompts and other
    // streams.
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fflush(f);
}

} // namespace

int runAdmin(const QStringList &arguments, std::FILE *in, std::FILE *out, std::FILE *err)
{
    const auto line = adminCommandLine();
    // Messages come in with or without a final full stop, such as "informe o comando." and
    // "comando desconhecido: x". Cutting one off hands usageErrorText the same form each time.
    const auto usage = [&](const QString &text) {
        QString reason = text;
        if (reason.endsWith(u'.'))
            reason.chop(1);
        print(err, line->usageErrorText(reason));
        return core::CommandLine::UsageExitCode;
    };
    // Help and version finish here, so they work without a database address.
    switch (line->parse(arguments)) {
    case core::CommandLine::Outcome::UsageError:
        return usage(line->error());
    case core::CommandLine::Outcome::Help:
        print(out, line->helpText());
        return 0;
    case core::CommandLine::Outcome::Version:
        print(out, QStringLiteral("gestao-admin %1\n").arg(QStringLiteral(GESTAO_VERSION)));
        return 0;
    case core::CommandLine::Outcome::Run:
        break;
    }
    // The option names, as the commands below read them.
    const QString database = QStringLiteral("database");
    const QString name = QStringLiteral("nome");
    const QString branchesOption = QStringLiteral("filiais");
    const QString mayDelete = QStringLiteral("pode-excluir");
    const QString mayNotDelete = QStringLiteral("nao-pode-excluir");
    const QString administers = QStringLiteral("administra");
    const QString notAdmin = QStringLiteral("nao-administra");
    const core::CommandLine &parser = *line;
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return usage(QStringLiteral("informe o comando."));
    const QString command = words.first();
    // The commands that act on one operator. A name that is neither here nor "listar" is refused
    // before the database is touched.
    static const QStringList withLogin{QStringLiteral("adicionar"), QStringLiteral("senha"), QStringLiteral("desativar"),
                                       QStringLiteral("ativar"), QStringLiteral("filiais"), QStringLiteral("direitos")};
    if (command != u"listar" && !withLogin.contains(command))
        return usage(QStringLiteral("comando desconhecido: %1").arg(command));
    // The count includes the command itself: "listar" is 1 word, "senha maria" 2 and "filiais
    // maria 0001,0003" 3. An unquoted blank in the list, as in "filiais maria 0001, 0003", makes 4
    // words and is refused.
    const int expected = command == u"listar" ? 1 : command == u"filiais" ? 3 : 2;
    if (words.size() != expected)
        return usage(command == u"filiais" ? QStringLiteral("filiais requer o operador e a lista de filiais.")
                         : command == u"listar" ? QStringLiteral("listar não recebe argumentos.")
                                                : QStringLiteral("%1 requer o nome do operador.").arg(command));
    // Opposite options are refused for whichever command was given. Without this check, the choice
    // lambda below would let the positive one win unnoticed.
    if (parser.isSet(mayDelete) && parser.isSet(mayNotDelete))
        return usage(QStringLiteral("use --pode-excluir ou --nao-pode-excluir, não os dois."));
    if (parser.isSet(administers) && parser.isSet(notAdmin))
        return usage(QStringLiteral("use --administra ou --nao-administra, não os dois."));

    // The option wins over the environment, which is read when --database is absent or empty.
    QString addressText = parser.value(database);
    if (addressText.isEmpty())
        addressText = qEnvironmentVariable("GESTAO_DATABASE");
    if (addressText.isEmpty())
        return usage(QStringLiteral("informe o banco de dados com --database (ou GESTAO_DATABASE)."));
    const auto address = core::DatabaseAddress::parse(addressText);
    // A malformed address counts as a failed run, with exit code 1, and not as wrong usage, which
    // is 2.
    if (!address.ok()) {
        print(err, QStringLiteral("gestao-admin: endereço do banco inválido: %1\n").arg(address.error()));
        return 1;
    }

    // Empty for "listar" only, since the word count has made sure that the other commands carry an
    // operator.
    const QString login = words.size() > 1 ? words.at(1) : QString();
    try {
        server::Database db(*address, QStringLiteral("gestao-admin"));
        // Upgrading comes before every command, "listar" included, so that the queries in
        // AdminCommands meet the current schema, even in a new database.
        server::Migrations::upgrade(db);
        AdminCommands commands(db);
        QString error;
        if (command == u"listar") {
            QString text;
            error = commands.list(&text);
            if (error.isEmpty())
                print(out, text);
        } else if (command == u"adicionar" || command == u"senha") {
            server::BranchAccess access;
            // The list is parsed before the password is asked for, so a malformed one is reported
            // without making the user type first. Whether the branches exist is checked later, in
            // AdminCommands::add. Without --filiais, access stays as default-constructed.
            if (command == u"adicionar" && parser.isSet(branchesOption)) {
                const auto parsed = AdminCommands::parseBranches(parser.value(branchesOption), &error);
                if (!parsed)
                    return usage(error);
                access = *parsed;
            }
            const auto password = readNewPassword(in, err, &error);
            // Without a password nothing is called; readNewPassword has already set error, and the
            // common report below prints it.
            if (password) {
                error = command == u"adicionar"
                    ? commands.add(login, parser.value(name), access, parser.isSet(mayDelete), parser.isSet(administers),
                                   *password)
                    : commands.setPassword(login, *password);
            }
        } else if (command == u"desativar" || command == u"ativar") {
            // Both commands share this call: "ativar" passes true and "desativar" false.
            error = commands.setActive(login, command == u"ativar");
        } else if (command == u"filiais") {
            const auto parsed = AdminCommands::parseBranches(words.at(2), &error);
            // A malformed list skips the write and leaves the reason in error for the common
            // report.
            if (parsed)
                error = commands.setBranches(login, *parsed);
        } else if (command == u"direitos") {
            // Three answers are needed: true, false, or nothing for a right that was not mentioned
            // and has to keep its stored value. For example, "direitos maria --pode-excluir" gives
            // del = true and adm empty, so only the right to delete is changed.
            const auto choice = [&](const QString &yes, const QString &no) -> std::optional<bool> {
                if (parser.isSet(yes))
                    return true;
                if (parser.isSet(no))
                    return false;
                return std::nullopt;
            };
            const auto del = choice(mayDelete, mayNotDelete);
            const auto adm = choice(administers, notAdmin);
            // With both answers empty there would be nothing to change, so this is treated as
            // wrong usage.
            if (!del && !adm)
                return usage(QStringLiteral("direitos requer --pode-excluir, --nao-pode-excluir, --administra"
                                            " ou --nao-administra."));
            error = commands.setRights(login, del, adm);
        }
        // Every command that ran ends here, and an empty error means success. A new branch has to
        // store its refusal in error, or it would be reported as done.
        if (!error.isEmpty()) {
            print(err, QStringLiteral("gestao-admin: %1\n").arg(error));
            return 1;
        }
        // The table is the whole answer of "listar", so no confirmation is mixed into its output.
        if (command != u"listar")
            print(out, QStringLiteral("Feito.\n"));
        return 0;
    } catch (const server::StorageError &e) {
        print(err, QStringLiteral("gestao-admin: %1\n").arg(e.text()));
        return 1;
    } catch (const std::exception &e) {
        print(err, QStringLiteral("gestao-admin: falha: %1\n").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
}

} // namespace admin

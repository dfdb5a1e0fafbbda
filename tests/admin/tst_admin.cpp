/*
 * Runs gestao-admin as a program through runAdmin and checks its exit code, its output and the
 * effect on the database. The long test takes one operator from creation to disabling, while
 * WireClient connections to a running DemoServer show that the server follows each change. The
 * refusal rows share one server and compare the operator listing before and after. The usage,
 * version and open-failure tests need no server.
 */
#include "support/adminprocess.h"
#include "support/demoserver.h"

#include "core/serverresult.h"

#include <QtTest>

// gestao-admin, the real program, on a temporary database: add with the password from
// standard input, grant branches and rights, disable, list, and its errors. Every run on
// SQLite and on PostgreSQL.
class tst_admin : public QObject
{
    Q_OBJECT

    static AdminRun add(const TestDatabase &db, const QString &login, const QStringList &extra, const QByteArray &password)
    {
        // The password goes in as process input and not among the arguments. It is passed on as
        // given, so the caller supplies the line break that ends it.
        return runAdmin(db.address(),
                        QStringList{QStringLiteral("adicionar"), login, QStringLiteral("--nome"), QStringLiteral("Ana Paula Reis")}
                            + extra,
                        password);
    }

    // Created by the first refusal row and kept for the following ones, so the server does not
    // have to start again for each row.
    std::unique_ptr<DemoServer> m_shared; // for the refusals, which change nothing

private slots:
    void cleanupTestCase() { m_shared.reset(); }

    void shouldAddGrantDisableAndList_data() { addDatabaseKinds(); }
    void shouldAddGrantDisableAndList()
    {
        QFETCH(QString, kind);
        // Given a demo database (its branches) with the server on it
        GESTAO_DEMO_SERVER(s, kind);

        // When an operator is added with her password on standard input
        AdminRun run = add(s.db, QStringLiteral("Ana"), {QStringLiteral("--filiais"), QStringLiteral("1,2")}, "senha-da-ana\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // She was added as "Ana" but is looked up as "ana": the login is stored in lower case, and
        // the sign-ins and commands below use that form.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = 'ana'")).toString(),
                 QStringLiteral("Ana Paula Reis"));
        const QString hash = s.db.scalar(QStringLiteral("SELECT DSSENHAHASH FROM OPERADOR WHERE CDOPERADOR = 'ana'")).toString();
        // The prefix marks an encoded Argon2id hash; a password stored as plain text would fail
        // here.
        QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));

        // Then she signs in with it and works in 0001 and 0002
        WireClient c;
        // This connection stays open while the commands below change her branches, so it can show
        // whether a session already signed in notices them.
        QVERIFY(c.connectAnonymous(s.server->host(), s.server->port()));
        const core::RpcResponse who = c.signIn(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("X"));
        // A fault has to be ruled out first, because the next line dereferences the decoded
        // result.
        QVERIFY(!who.isFault);
        const QCborMap data = core::ServerResult::fromCbor(who.result)->data.toMap();
        // The option was given as "1,2", without leading zeros, and both entries must have been
        // matched to branches. With two of them she is not bound to one, and no right to delete
        // was asked for.
        QCOMPARE(data.value(QStringLiteral("branches")).toArray().size(), 2);
        QCOMPARE(data.value(QStringLiteral("branchBound")).toBool(), false);
        QCOMPARE(data.value(QStringLiteral("mayDelete")).toBool(), false);

        // Granting a single branch and the right to delete shows at her next call and sign-in
        QCOMPARE(runAdmin(s.db.address(), {QStringLiteral("filiais"), QStringLiteral("ana"), QStringLiteral("0003")}).exitCode, 0);
        QCOMPARE(runAdmin(s.db.address(), {QStringLiteral("direitos"), QStringLiteral("ana"), QStringLiteral("--pode-excluir")})
                     .exitCode,
                 0);
        // One row and not three: the new list replaces branches 1 and 2 instead of being added to
        // them. The client has not signed in again, so the server must apply the change to the
        // open session.
        QCOMPARE(packetRows(c.data(QStringLiteral("getFilial"), {QString()})).size(), 1);
        run = runAdmin(s.db.address(), {QStringLiteral("listar")});
        QCOMPARE(run.exitCode, 0);
        // Empty pieces, such as the one after a final line break, would upset the count of lines.
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4); // heading, ana, joao, maria
        const QString ana = lines.at(1);
        // The blank after the login keeps a longer name that starts with "ana" from matching.
        QVERIFY2(ana.startsWith(QStringLiteral("ana ")) && ana.contains(QStringLiteral("ativo")) && ana.contains(QStringLiteral("0003"))
                     && ana.contains(QStringLiteral("exclui")),
                 qPrintable(ana));
        QVERIFY(lines.at(3).contains(QStringLiteral("todas")));
        // An encoded hash contains this word, as the prefix checked above shows, so the listing
        // must not print the password column.
        QVERIFY(!run.out.contains(QStringLiteral("argon2")));

        // A new password from standard input replaces the old one
        QCOMPARE(runAdmin(s.db.address(), {QStringLiteral("senha"), QStringLiteral("ana")}, "outra-senha-boa\n").exitCode, 0);
        // A second connection is needed because the first one is already signed in and would prove
        // nothing about the new password.
        WireClient d;
        QVERIFY(d.connectAnonymous(s.server->host(), s.server->port()));
        // A refused sign-in also comes back as a decodable result, with its reason in error, so an
        // empty error is what shows success.
        QVERIFY(core::ServerResult::fromCbor(d.signIn(QStringLiteral("ana"), QStringLiteral("outra-senha-boa"), QStringLiteral("X")).result)
                    ->error.isEmpty());

        // Disabled, she is listed so and cannot sign in
        QCOMPARE(runAdmin(s.db.address(), {QStringLiteral("desativar"), QStringLiteral("ana")}).exitCode, 0);
        // The line for ana is still at index 1, after the heading. "desativado" does not contain
        // "ativo", so this check and the earlier one cannot pass on the same word.
        QVERIFY(runAdmin(s.db.address(), {QStringLiteral("listar")}).out.split(u'\n').at(1).contains(QStringLiteral("desativado")));
        WireClient e;
        QVERIFY(e.connectAnonymous(s.server->host(), s.server->port()));
        // The password is the current one, so only the disabling can cause the refusal. The
        // message does not reveal that the login is disabled.
        QCOMPARE(core::ServerResult::fromCbor(e.signIn(QStringLiteral("ana"), QStringLiteral("outra-senha-boa"), QStringLiteral("X")).result)
                     ->error,
                 QStringLiteral("Operador ou senha inválidos."));
    }

    void shouldRefuseWithAClearMessage_data()
    {
        // Exit code 1 stands for a command that was understood but refused, 2 for a command line
        // that could not be used. The message need only be part of the error output.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QStringList addAna{QStringLiteral("adicionar"), QStringLiteral("ana"), QStringLiteral("--nome"), QStringLiteral("Ana")};
        QTest::newRow("unknown operator") << QStringList{QStringLiteral("desativar"), QStringLiteral("zeca")} << QByteArray()
                                          << 1 << QStringLiteral("operador «zeca» não cadastrado.");
        // The password itself would be acceptable, so the missing operator is the only reason left
        // to refuse.
        QTest::newRow("password for an unknown operator")
            << QStringList{QStringLiteral("senha"), QStringLiteral("zeca")} << QByteArray("uma-senha-boa\n") << 1
            << QStringLiteral("operador «zeca» não cadastrado.");
        // A lone line break is a password line with nothing on it, while the next row ends the
        // input before any line arrives. The two cases have different messages.
        QTest::newRow("empty password") << addAna << QByteArray("\n") << 1 << QStringLiteral("A senha não pode ser vazia.");
        QTest::newRow("no password at all") << addAna << QByteArray() << 1
                                            << QStringLiteral("a senha não foi informada na entrada padrão.");
        // "curta" has 5 characters, below the minimum of 8.
        QTest::newRow("short password") << addAna << QByteArray("curta\n") << 1
                                        << QStringLiteral("A senha deve ter pelo menos 8 caracteres.");
        // "anabela1" has exactly 8 characters, so it passes the length rule and reaches the
        // comparison with the login. The capitals show that the comparison ignores case.
        QTest::newRow("password equal to the login")
            << QStringList{QStringLiteral("adicionar"), QStringLiteral("anabela1"), QStringLiteral("--nome"), QStringLiteral("Ana")}
            << QByteArray("ANABELA1\n") << 1 << QStringLiteral("A senha não pode ser igual ao nome do operador.");
        QTest::newRow("login taken") << QStringList{QStringLiteral("adicionar"), QStringLiteral("maria"), QStringLiteral("--nome"),
                                                    QStringLiteral("Outra")}
                                     << QByteArray("uma-senha-boa\n") << 1 << QStringLiteral("operador «maria» já cadastrado.");
        QTest::newRow("unknown branch") << QStringList{QStringLiteral("filiais"), QStringLiteral("maria"), QStringLiteral("0009")}
                                        << QByteArray() << 1 << QStringLiteral("filial não cadastrada: 0009.");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("apagar"), QStringLiteral("maria")} << QByteArray() << 2
                                         << QStringLiteral("comando desconhecido: apagar");
        // Arguments can be seen in process lists, so --senha=x must be turned down and not taken
        // as a password.
        QTest::newRow("password as an argument is no option")
            << QStringList{QStringLiteral("senha"), QStringLiteral("maria"), QStringLiteral("--senha=x")} << QByteArray() << 2
            << QStringLiteral("senha");
    }
    void shouldRefuseWithAClearMessage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        if (!m_shared) {
            m_shared = std::make_unique<DemoServer>(QStringLiteral("sqlite"));
            QVERIFY(m_shared->start());
        }
        DemoServer *s = m_shared.get();
        // The listing is taken before and after the command, so a refusal that still added,
        // disabled or regranted an operator shows up as a difference. This also lets the rows
        // share one database.
        const QStringList before = runAdmin(s->db.address(), {QStringLiteral("listar")}).out.split(u'\n');
        const AdminRun run = runAdmin(s->db.address(), arguments, input);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(runAdmin(s->db.address(), {QStringLiteral("listar")}).out.split(u'\n'), before);
    }

    void shouldAnswerUsageErrorsWithOneLineAndTheHint_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        // The error names the option without its "=x" part, so a password typed there is not
        // echoed.
        QTest::newRow("unknown option") << QStringList{"listar", "--senha=x"} << "opção desconhecida: --senha";
        QTest::newRow("missing value") << QStringList{"adicionar", "ana", "--nome"} << "opção --nome: falta o valor NOME";
        QTest::newRow("no command") << QStringList{} << "informe o comando";
        QTest::newRow("unknown command") << QStringList{"apagar", "ana"} << "comando desconhecido: apagar";
        QTest::newRow("both rights") << QStringList{"direitos", "ana", "--pode-excluir", "--nao-pode-excluir"}
                                     << "use --pode-excluir ou --nao-pode-excluir, não os dois";
    }
    void shouldAnswerUsageErrorsWithOneLineAndTheHint()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        QTemporaryDir dir;
        // SQLite creates a missing file when it opens it. The path therefore points to a file that
        // does not exist, and finding it absent afterwards shows that the arguments were rejected
        // before the database was opened.
        const AdminRun run = runAdmin(dir.filePath(QStringLiteral("nao-criado.db")), arguments);
        QCOMPARE(run.exitCode, 2);
        // The whole error output is compared, so an extra line or a changed hint fails the test.
        QCOMPARE(run.err, QStringLiteral("gestao-admin: %1\nUse \"gestao-admin --help\" para ver as opções.\n").arg(line));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("nao-criado.db"))));
    }

    void shouldTellItsVersion()
    {
        // The address is empty, so the version must be told without a database.
        const AdminRun run = runAdmin(QString(), {QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("gestao-admin " GESTAO_VERSION "\n"));
    }

    void shouldSayWhenTheDatabaseCannotBeOpened()
    {
        // The directory is missing too, so SQLite cannot create the file and opening must fail.
        const AdminRun run = runAdmin(QStringLiteral("/nao/existe/banco.db"), {QStringLiteral("listar")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("não foi possível abrir o banco de dados")), qPrintable(run.err));
        // Without an address only failure is required; the exact code is left open.
        const AdminRun noDb = runAdmin(QString(), {QStringLiteral("listar")});
        QVERIFY(noDb.exitCode != 0);
    }
};

QTEST_GUILESS_MAIN(tst_admin)
#include "tst_admin.moc"

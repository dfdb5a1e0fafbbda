-- The role workstations read the shared PostgreSQL database with: it may only read the tables
-- the screens and the cash book read, and nothing of the operators, their password hashes or
-- their sessions. Run as the database's owner (or postgres), in the application's database:
--   psql -d gestao -f scripts/workstation-role.sql
-- then give the role its password (README, "Estações só leem o banco").
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'gestao_estacao') THEN
    CREATE ROLE gestao_estacao LOGIN;
  END IF;
END
$$;
REVOKE ALL ON ALL TABLES IN SCHEMA public FROM gestao_estacao;
GRANT USAGE ON SCHEMA public TO gestao_estacao;
GRANT SELECT ON EMPRESA, FILIAL, CENTCUST, CENTCUSTFIL, TIPODESP, CONTCTBL, CONTOPECTBL, ERROCTB,
                SUPRCAIXA, LANCDESP, LANCCONT, LANCCONTITEM, RATEIO
  TO gestao_estacao;
